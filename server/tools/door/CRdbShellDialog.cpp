#include "server/tools/door/CRdbShellDialog.h"

#include "server/dialogs/KeepOnScreen.h"
#include "server/dialogs/ToolStrings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QSlider>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

using namespace rdbpage;

namespace {

// The most requests one activation of a page sends (the timed-output page's seven days).
constexpr int PAGE_READ_MAX = 7;

enum class Kind { Edit, Check, Combo, Label, Button, Slider };
struct Item {
    Kind kind;
    int id;
    int row;
    int column;
};

void AddRange(std::vector<Item>& v, Kind k, int first, int count, int row, int column, int perRow)
{
    for (int i = 0; i < count; ++i) v.push_back({k, first + i, row + i / perRow, column + i % perRow});
}

std::vector<Item> ItemsOf(int dialog)
{
    std::vector<Item> v;
    switch (dialog) {
    case IDD_RDB_NOL:
        v = {{Kind::Label, rdbnol::IDC_CHANNEL_LABEL, 0, 0}, {Kind::Combo, rdbnol::IDC_CHANNEL, 0, 1},
             {Kind::Edit, rdbnol::IDC_NODE, 1, 1}, {Kind::Button, rdbnol::IDC_READ, 2, 1}};
        break;
    case IDD_RDB_READER:
        v = {{Kind::Edit, IDC_NEW_NODE, 0, 1}, {Kind::Check, IDC_MAIN, 0, 2}, {Kind::Label, IDC_FIRMWARE, 0, 3}};
        AddRange(v, Kind::Check, IDC_READER_FIRST, 16, 1, 0, 8);
        AddRange(v, Kind::Check, IDC_OPTION_FIRST, 7, 3, 0, 2);
        v.push_back({Kind::Check, IDC_K2_ON_LOSS, 7, 0});
        v.push_back({Kind::Button, IDC_CLEAR, 7, 1});
        break;
    case IDD_RDB_DOOR:
        AddRange(v, Kind::Edit, IDC_DOOR_FIRST, 8, 0, 0, 1);
        AddRange(v, Kind::Edit, IDC_DOOR9_FIRST, 8, 0, 1, 1);
        v.insert(v.end(), {{Kind::Edit, IDC_W1_DOOR, 8, 0}, {Kind::Check, IDC_W1_IN, 9, 0}, {Kind::Check, IDC_W1_ARMING, 10, 0},
                           {Kind::Edit, IDC_W2_DOOR, 8, 1}, {Kind::Check, IDC_W2_OUT, 9, 1}, {Kind::Check, IDC_W2_ARMING, 10, 1}});
        break;
    case IDD_RDB_HELP:
        AddRange(v, Kind::Edit, IDC_LINK_CODE_FIRST, 4, 0, 0, 1);
        AddRange(v, Kind::Edit, IDC_HELP_CODE_FIRST, 4, 0, 1, 1);
        break;
    case IDD_RDB_RELAY:
        v.push_back({Kind::Combo, IDC_RELAY_READER, 0, 0});
        AddRange(v, Kind::Check, IDC_RELAY_BOX_FIRST, 8, 1, 0, 4);
        AddRange(v, Kind::Check, IDC_EXK_FIRST, 8, 3, 0, 4);
        AddRange(v, Kind::Check, IDC_K_FIRST, 4, 5, 0, 4);
        AddRange(v, Kind::Edit, IDC_PULSE_FIRST, 8, 6, 0, 2);
        break;
    case IDD_RDB_DAILY:
        v = {{Kind::Combo, IDC_DAY, 0, 0}, {Kind::Combo, IDC_ROW_PAGE, 0, 1}};
        for (int r = 0; r < ALARM_ROWS; ++r) {
            v.push_back({Kind::Slider, IDC_TIME_FIRST + r, 1 + r, 0});
            v.push_back({Kind::Label, IDC_TIME_LABEL_FIRST + r, 1 + r, 1});
            v.push_back({Kind::Slider, IDC_SECONDS_FIRST + r, 1 + r, 2});
            v.push_back({Kind::Label, IDC_SECONDS_LABEL_FIRST + r, 1 + r, 3});
            AddRange(v, Kind::Check, IDC_ROW_K_FIRST + 4 * r, 4, 1 + r, 4, 4);
        }
        break;
    case IDD_RDB_DI:
        v.push_back({Kind::Combo, IDC_DI, 0, 0});
        AddRange(v, Kind::Check, IDC_DI_READER_FIRST, 8, 1, 0, 8);
        AddRange(v, Kind::Check, IDC_DI_READER9_FIRST, 8, 2, 0, 8);
        AddRange(v, Kind::Check, IDC_DI_K_FIRST, 4, 3, 0, 8);
        AddRange(v, Kind::Edit, IDC_K_SECONDS_FIRST, 4, 4, 0, 8);
        AddRange(v, Kind::Check, IDC_DI_RELAY8_FIRST, 8, 5, 0, 8);
        AddRange(v, Kind::Check, IDC_DI_RELAY_FIRST, 8, 6, 0, 8);
        v.push_back({Kind::Edit, IDC_PROMPT_SECONDS, 7, 0});
        break;
    case IDD_RDB_PARKING:
        v = {{Kind::Combo, IDC_FULL, 0, 0}, {Kind::Combo, IDC_EMPTY, 1, 0}, {Kind::Edit, IDC_INSIDE, 2, 0},
             {Kind::Edit, IDC_TOTAL, 3, 0}};
        break;
    default: break;
    }
    return v;
}

// The first row of each section of a page: each section is a grid of its own, so that a long
// caption in one part of a page does not widen the columns of another.
std::vector<int> SectionsOf(int dialog)
{
    switch (dialog) {
    case IDD_RDB_READER: return {0, 1, 3};
    case IDD_RDB_DI: return {0, 1, 4, 5, 7};
    default: return {0};
    }
}

} // namespace

RdbPageWidget::RdbPageWidget(RdbPage& page, const AppStrings& strings, QWidget* parent)
    : ToolDialog(page, strings, parent), page_(page)
{
    setWindowFlags(Qt::Widget);
    Build();
}

void RdbPageWidget::Build()
{
    auto* sections = new QVBoxLayout(Body());
    const int dialog = page_.DialogId();
    const std::vector<int> starts = SectionsOf(dialog);
    std::vector<QGridLayout*> grids;
    for (std::size_t i = 0; i < starts.size(); ++i) {
        grids.push_back(new QGridLayout);
        sections->addLayout(grids.back());
    }
    for (const Item& it : ItemsOf(dialog)) {
        const auto section = static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), it.row) - starts.begin() - 1);
        QGridLayout* grid = grids[section];
        const int row = it.row - starts[section];
        const QString caption = DialogText(it.id);
        QWidget* w = nullptr;
        // Captioned widgets take two cells: the caption, then the control.
        const int col = 2 * it.column;
        switch (it.kind) {
        case Kind::Edit: {
            auto* e = Named(new QLineEdit(Body()), it.id);
            e->setMaximumWidth(80);
            grid->addWidget(new QLabel(caption, Body()), row, col);
            w = e;
            break;
        }
        case Kind::Combo: {
            auto* c = Named(new QComboBox(Body()), it.id);
            connect(c, &QComboBox::activated, this, [this, id = it.id] {
                Run([this, id] {
                    if (auto* relay = dynamic_cast<CRdbRelay*>(&page_)) relay->OnSelendokReader();
                    else if (auto* daily = dynamic_cast<CRdbDailyAlm*>(&page_))
                        id == IDC_DAY ? daily->OnSelendokDay() : daily->OnSelendokPage();
                    else if (auto* di = dynamic_cast<CRdbDIOpen*>(&page_)) di->OnSelendokInput();
                    else if (auto* parking = dynamic_cast<CRdbParking*>(&page_))
                        id == IDC_FULL ? parking->OnSelendokFull() : parking->OnSelendokEmpty();
                    else if (auto* nol = dynamic_cast<CRdbNol*>(&page_)) nol->OnSelendokChannel();
                }, 0);
            });
            if (!caption.isEmpty()) grid->addWidget(new QLabel(caption, Body()), row, col);
            w = c;
            break;
        }
        case Kind::Check: w = Named(new QCheckBox(caption, Body()), it.id); break;
        case Kind::Label: w = Named(new QLabel(caption, Body()), it.id); break;
        case Kind::Button: {
            auto* b = Named(new QPushButton(caption, Body()), it.id);
            connect(b, &QPushButton::clicked, this, [this] {
                if (auto* reader = dynamic_cast<CRdbReader*>(&page_)) Run([reader] { reader->OnClearRecords(); }, 1);
                else if (auto* nol = dynamic_cast<CRdbNol*>(&page_)) Run([nol] { nol->OnRead(); }, 2);
            });
            w = b;
            break;
        }
        case Kind::Slider: {
            auto* s = Named(new QSlider(Qt::Horizontal, Body()), it.id);
            const bool time = it.id < IDC_SECONDS_FIRST;
            s->setRange(0, time ? ALARM_MINUTES : ALARM_MAX_DURATION);
            s->setPageStep(time ? 60 : 10);
            s->setSingleStep(1);
            s->setTickInterval(time ? 60 : 10);
            s->setTickPosition(QSlider::TicksBelow);
            s->setMinimumWidth(160);
            connect(s, &QSlider::valueChanged, this, [this, id = it.id](int v) {
                if (Busy()) return;
                page_.Controls().SetValue(id, v);
                if (auto* daily = dynamic_cast<CRdbDailyAlm*>(&page_)) daily->OnHScroll(id);
                PushControls();
            });
            sliders_.push_back(s);
            w = s;
            break;
        }
        }
        const bool captioned = it.kind == Kind::Edit || (it.kind == Kind::Combo && !caption.isEmpty());
        grid->addWidget(w, row, captioned ? col + 1 : col, 1, captioned ? 1 : 2);
    }
    sections->addStretch(1);
}

void RdbPageWidget::Pull()
{
    PullControls();
    for (QSlider* s : sliders_) page_.Controls().SetValue(s->objectName().mid(2).toInt(), s->value());
}

void RdbPageWidget::Push()
{
    PushControls();
    for (QSlider* s : sliders_) {
        QSignalBlocker block(s);
        s->setValue(page_.Controls().Value(s->objectName().mid(2).toInt()));
    }
}

void RdbPageWidget::Run(std::function<void()> handler, int total, std::function<void()> after)
{
    if (Busy()) return;
    Pull();
    RunRequests(std::move(handler), total, [this, after = std::move(after)] {
        Push();
        if (after) after();
        if (jobEnded) jobEnded();
    });
}

CRdbShellDialog::CRdbShellDialog(CRdbShell& sheet, RdbWriteBack& writeBack, const AppStrings& strings, QWidget* parent)
    : ToolDialog(sheet, strings, parent), sheet_(sheet), writeBack_(writeBack), strings_(strings)
{
    auto* layout = new QVBoxLayout(Body());
    layout->setContentsMargins(0, 0, 0, 0);   // the dialog's own margins hold
    tabs_ = new QTabWidget(Body());
    tabs_->setObjectName("tabs");
    tabs_->setUsesScrollButtons(false);   // the sheet is as wide as its tabs: every caption whole
    layout->addWidget(tabs_);
    for (RdbPage* p : std::initializer_list<RdbPage*>{&sheet.nol, &sheet.reader, &sheet.door, &sheet.help, &sheet.relay,
                                                      &sheet.daily, &sheet.diOpen, &sheet.parking})
        pages_.push_back(new RdbPageWidget(*p, strings, this));
    for (RdbPageWidget* w : pages_) {
        w->hide();   // shown by the tabs once added
        w->jobEnded = [this] { SyncTabs(); };
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    write_ = Named(new QPushButton(Text(IDS_RDB_WRITE), Body()), RDB_SHEET_OK);
    auto* cancel = Named(new QPushButton(Text(IDS_CANCEL), Body()), RDB_SHEET_CANCEL);
    buttons->addWidget(write_);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(write_, &QPushButton::clicked, this, [this] { OnWriteClicked(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int i) { OnTabChanged(i); });
    // The tabs show before the first read: once the job runs, the sheet is its worker's until
    // the job ends (then jobEnded syncs them again).
    SyncTabs();
    // The pages reach the sheet's own host (message boxes) through their widgets' runners.
    pages_[0]->Run([this] { sheet_.OnInitDialog(); }, 1);
}

void CRdbShellDialog::SyncTabs()
{
    QSignalBlocker block(tabs_);
    const bool adding = static_cast<std::size_t>(tabs_->count()) < sheet_.PageCount();
    for (std::size_t i = static_cast<std::size_t>(tabs_->count()); i < sheet_.PageCount(); ++i) {
        const RdbPage& p = sheet_.Page(i);
        const int caption = p.TabCaption();
        const std::string key = "dialog." + std::to_string(p.DialogId()) + ".caption";
        tabs_->addTab(pages_[i], QString::fromStdString(caption ? strings_.Get(caption) : strings_.Get(key)));
    }
    tabs_->setCurrentIndex(static_cast<int>(sheet_.ActivePage()));
    for (std::size_t i = 0; i < sheet_.PageCount(); ++i) pages_[i]->Push();
    write_->setEnabled(sheet_.Controls().Enabled(RDB_SHEET_OK));
    placeOnGrowth_ |= adding && isVisible();
}

void CRdbShellDialog::resizeEvent(QResizeEvent* e)
{
    ToolDialog::resizeEvent(e);
    const bool grew = e->size().width() > e->oldSize().width() || e->size().height() > e->oldSize().height();
    if (placeOnGrowth_ && grew) {
        placeOnGrowth_ = false;
        KeepOnScreen(*this);
    }
}

void CRdbShellDialog::OnTabChanged(int index)
{
    const std::size_t old = sheet_.ActivePage();
    if (index < 0 || static_cast<std::size_t>(index) == old) return;
    RdbPageWidget* leaving = pages_[old];
    if (leaving->Busy()) {
        SyncTabs();
        return;
    }
    leaving->Pull();
    if (!sheet_.LeaveActivePage()) {
        SyncTabs();   // the tab goes back to the page that refused
        return;
    }
    const auto to = static_cast<std::size_t>(index);
    pages_[to]->Run([this, to] { sheet_.ActivatePage(to); }, PAGE_READ_MAX);
}

void CRdbShellDialog::OnWriteClicked()
{
    RdbPageWidget* shown = pages_[sheet_.ActivePage()];
    if (Busy() || shown->Busy()) return;
    shown->Pull();
    if (!sheet_.OnWrite()) {
        shown->Push();
        return;
    }
    RunRequests([this] { writeBack_.Run(); }, writeBack_.RequestCount(), [this] { accept(); });
}
