/*
 * Puts the sheet on screen, with one table-built widget per page inside the dialog's tabs. User
 * actions become handler calls, mostly run as request jobs; when a page's job ends, jobEnded leads
 * to SyncTabs, which copies the sheet's pages, active index and control states to the widgets. In
 * the other direction, controls are pulled before a page is stored. The sheet decides which page
 * is active, so a refused switch is undone in the tabs.
 */
#include "server/tools/door/CRdbShellDialog.h"

#include "server/dialogs/KeepOnScreen.h"
#include "server/dialogs/ToolStrings.h"

#include <QPushButton>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace rdbpage;

namespace {

// The most requests one activation of a page sends (the timed-output page's seven days).
constexpr int PAGE_READ_MAX = 7;

// Each cell is kind, id, grid row and column; an unknown dialog gives an empty table. AddRange
// lays out consecutive ids from a start row and column, its last argument being how many go in a
// row. On the reader page 16 boxes from row 1, 8 to a row, fill rows 1 and 2, and 7 options from
// row 3, 2 to a row, end in row 6, leaving row 7 free.
ControlTable TableOf(int dialog)
{
    using K = ControlKind;
    ControlTable t;
    auto& v = t.cells;
    switch (dialog) {
    case IDD_RDB_NOL:
        v = {{K::Label, rdbnol::IDC_CHANNEL_LABEL, 0, 0}, {K::Combo, rdbnol::IDC_CHANNEL, 0, 1},
             {K::Edit, rdbnol::IDC_NODE, 1, 1}, {K::Button, rdbnol::IDC_READ, 2, 1}};
        break;
    case IDD_RDB_READER:
        v = {{K::Edit, IDC_NEW_NODE, 0, 1}, {K::Check, IDC_MAIN, 0, 2}, {K::Label, IDC_FIRMWARE, 0, 3}};
        t.AddRange(K::Check, IDC_READER_FIRST, 16, 1, 0, 8);
        t.AddRange(K::Check, IDC_OPTION_FIRST, 7, 3, 0, 2);
        v.push_back({K::Check, IDC_K2_ON_LOSS, 7, 0});
        v.push_back({K::Button, IDC_CLEAR, 7, 1});
        t.sections = {0, 1, 3};
        break;
    case IDD_RDB_DOOR:
        t.AddRange(K::Edit, IDC_DOOR_FIRST, 8, 0, 0, 1);
        t.AddRange(K::Edit, IDC_DOOR9_FIRST, 8, 0, 1, 1);
        v.insert(v.end(), {{K::Edit, IDC_W1_DOOR, 8, 0}, {K::Check, IDC_W1_IN, 9, 0}, {K::Check, IDC_W1_ARMING, 10, 0},
                           {K::Edit, IDC_W2_DOOR, 8, 1}, {K::Check, IDC_W2_OUT, 9, 1}, {K::Check, IDC_W2_ARMING, 10, 1}});
        break;
    case IDD_RDB_HELP:
        t.AddRange(K::Edit, IDC_LINK_CODE_FIRST, 4, 0, 0, 1);
        t.AddRange(K::Edit, IDC_HELP_CODE_FIRST, 4, 0, 1, 1);
        break;
    case IDD_RDB_RELAY:
        v.push_back({K::Combo, IDC_RELAY_READER, 0, 0});
        t.AddRange(K::Check, IDC_RELAY_BOX_FIRST, 8, 1, 0, 4);
        t.AddRange(K::Check, IDC_EXK_FIRST, 8, 3, 0, 4);
        t.AddRange(K::Check, IDC_K_FIRST, 4, 5, 0, 4);
        t.AddRange(K::Edit, IDC_PULSE_FIRST, 8, 6, 0, 2);
        break;
    case IDD_RDB_DAILY:
        v = {{K::Combo, IDC_DAY, 0, 0}, {K::Combo, IDC_ROW_PAGE, 0, 1}};
        for (int r = 0; r < ALARM_ROWS; ++r) {
            v.push_back({K::Slider, IDC_TIME_FIRST + r, 1 + r, 0});
            v.push_back({K::Label, IDC_TIME_LABEL_FIRST + r, 1 + r, 1});
            v.push_back({K::Slider, IDC_SECONDS_FIRST + r, 1 + r, 2});
            v.push_back({K::Label, IDC_SECONDS_LABEL_FIRST + r, 1 + r, 3});
            // Each row owns four consecutive box ids: row 2 has IDC_ROW_K_FIRST + 8 to + 11.
            t.AddRange(K::Check, IDC_ROW_K_FIRST + 4 * r, 4, 1 + r, 4, 4);
        }
        break;
    case IDD_RDB_DI:
        v.push_back({K::Combo, IDC_DI, 0, 0});
        t.AddRange(K::Check, IDC_DI_READER_FIRST, 8, 1, 0, 8);
        t.AddRange(K::Check, IDC_DI_READER9_FIRST, 8, 2, 0, 8);
        t.AddRange(K::Check, IDC_DI_K_FIRST, 4, 3, 0, 8);
        t.AddRange(K::Edit, IDC_K_SECONDS_FIRST, 4, 4, 0, 8);
        t.AddRange(K::Check, IDC_DI_RELAY8_FIRST, 8, 5, 0, 8);
        t.AddRange(K::Check, IDC_DI_RELAY_FIRST, 8, 6, 0, 8);
        v.push_back({K::Edit, IDC_PROMPT_SECONDS, 7, 0});
        t.sections = {0, 1, 4, 5, 7};
        break;
    case IDD_RDB_PARKING:
        v = {{K::Combo, IDC_FULL, 0, 0}, {K::Combo, IDC_EMPTY, 1, 0}, {K::Edit, IDC_INSIDE, 2, 0},
             {K::Edit, IDC_TOTAL, 3, 0}};
        break;
    default: break;
    }
    return t;
}

} // namespace

RdbPageWidget::RdbPageWidget(RdbPage& page, const AppStrings& strings, QWidget* parent)
    : ToolDialog(page, strings, parent), page_(page)
{
    // A dialog is a window of its own even with a parent; as a plain widget it can sit inside a
    // tab.
    setWindowFlags(Qt::Widget);
    Build();
}

void RdbPageWidget::Build()
{
    const ControlTable table = TableOf(page_.DialogId());
    LayOut(table, [this](int id) { OnActivated(id); });
    for (const ControlCell& cell : table.cells) {
        if (cell.kind != ControlKind::Slider) continue;
        auto* s = static_cast<QSlider*>(Control(cell.id));
        // The two kinds of slider are told apart by id alone, so the time ids must stay below
        // IDC_SECONDS_FIRST. A time slider counts minutes, 0 to 1440 inclusive, and pages by an
        // hour.
        const bool time = cell.id < IDC_SECONDS_FIRST;
        s->setRange(0, time ? ALARM_MINUTES : ALARM_MAX_DURATION);
        s->setPageStep(time ? 60 : 10);
        s->setSingleStep(1);
        s->setTickInterval(time ? 60 : 10);
        s->setTickPosition(QSlider::TicksBelow);
        s->setMinimumWidth(160);
    }
}

// The page's concrete type picks the handler. Ids without one do nothing here; their values are
// taken when the controls are pulled. The number given to Run is the job's request total, 0 for
// the combo choices.
void RdbPageWidget::OnActivated(int id)
{
    if (auto* relay = dynamic_cast<CRdbRelay*>(&page_)) {
        if (id == IDC_RELAY_READER) Run([relay] { relay->OnSelendokReader(); }, 0);
    } else if (auto* daily = dynamic_cast<CRdbDailyAlm*>(&page_)) {
        if (id == IDC_DAY) Run([daily] { daily->OnSelendokDay(); }, 0);
        else if (id == IDC_ROW_PAGE) Run([daily] { daily->OnSelendokPage(); }, 0);
        else if (qobject_cast<QSlider*>(Control(id))) Handle([daily, id] { daily->OnHScroll(id); });
    } else if (auto* di = dynamic_cast<CRdbDIOpen*>(&page_)) {
        if (id == IDC_DI) Run([di] { di->OnSelendokInput(); }, 0);
    } else if (auto* parking = dynamic_cast<CRdbParking*>(&page_)) {
        if (id == IDC_FULL) Run([parking] { parking->OnSelendokFull(); }, 0);
        else if (id == IDC_EMPTY) Run([parking] { parking->OnSelendokEmpty(); }, 0);
    } else if (auto* reader = dynamic_cast<CRdbReader*>(&page_)) {
        if (id == IDC_CLEAR) Run([reader] { reader->OnClearRecords(); }, 1);
    } else if (auto* nol = dynamic_cast<CRdbNol*>(&page_)) {
        if (id == rdbnol::IDC_CHANNEL) Run([nol] { nol->OnSelendokChannel(); }, 0);
        else if (id == rdbnol::IDC_READ) Run([nol] { nol->OnRead(); }, 2);
    }
}

// `after` runs before jobEnded, so the tab sync already sees what it changed.
void RdbPageWidget::Run(std::function<void()> handler, int total, std::function<void()> after)
{
    RunRequests(std::move(handler), total, [this, after = std::move(after)] {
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
    // pages_[i] must be the widget of the sheet's page i: CRdbNol first, then the order of
    // AddPages. All the widgets exist from the start; their tabs come later.
    for (RdbPage* p : std::initializer_list<RdbPage*>{&sheet.nol, &sheet.reader, &sheet.door, &sheet.help, &sheet.relay,
                                                      &sheet.daily, &sheet.diOpen, &sheet.parking})
        pages_.push_back(new RdbPageWidget(*p, strings, this));
    for (RdbPageWidget* w : pages_) {
        w->hide();   // shown by the tabs once added
        w->jobEnded = [this] { SyncTabs(); };
    }
    write_ = OkRow(RDB_SHEET_OK, Text(IDS_RDB_WRITE), RDB_SHEET_CANCEL);
    connect(write_, &QPushButton::clicked, this, [this] { OnWriteClicked(); });
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int i) { OnTabChanged(i); });
    // The tabs show before the first read: once the job runs, the sheet is its worker's until
    // the job ends (then jobEnded syncs them again).
    SyncTabs();
    // The pages reach the sheet's own host (message boxes) through their widgets' runners.
    pages_[0]->Run([this] { sheet_.OnInitDialog(); }, 1);
}

// Adds just the missing tabs, so it can be repeated: with 1 tab and 8 pages it adds indexes 1 to
// 7, with 8 tabs none.
void CRdbShellDialog::SyncTabs()
{
    // Adding or selecting a tab emits currentChanged, which must not reach OnTabChanged as if the
    // user had switched.
    QSignalBlocker block(tabs_);
    const bool adding = static_cast<std::size_t>(tabs_->count()) < sheet_.PageCount();
    for (std::size_t i = static_cast<std::size_t>(tabs_->count()); i < sheet_.PageCount(); ++i) {
        const RdbPage& p = sheet_.Page(i);
        // A caption of 0, as on the parking page, means the text is looked up by a key made from
        // the dialog id.
        const int caption = p.TabCaption();
        const std::string key = "dialog." + std::to_string(p.DialogId()) + ".caption";
        tabs_->addTab(pages_[i], QString::fromStdString(caption ? strings_.Get(caption) : strings_.Get(key)));
    }
    tabs_->setCurrentIndex(static_cast<int>(sheet_.ActivePage()));
    for (std::size_t i = 0; i < sheet_.PageCount(); ++i) pages_[i]->PushControls();
    write_->setEnabled(sheet_.Controls().Enabled(RDB_SHEET_OK));
    // The |= keeps an earlier growth that is still waiting for its resize.
    placeOnGrowth_ |= adding && isVisible();
}

// The new size is known only once the resize arrives, so the position is corrected here, at the
// first growth after tabs were added. Clearing the flag keeps later resizing by the user from
// moving the dialog.
void CRdbShellDialog::resizeEvent(QResizeEvent* e)
{
    ToolDialog::resizeEvent(e);
    const bool grew = e->size().width() > e->oldSize().width() || e->size().height() > e->oldSize().height();
    if (placeOnGrowth_ && grew) {
        placeOnGrowth_ = false;
        KeepOnScreen(*this);
    }
}

// The tab widget has already switched, while the sheet still names the old page. The old page's
// controls are pulled first, because the store works from them, and the new page is activated only
// after that store succeeds. An index of -1 means there is no current tab.
void CRdbShellDialog::OnTabChanged(int index)
{
    const std::size_t old = sheet_.ActivePage();
    if (index < 0 || static_cast<std::size_t>(index) == old) return;
    RdbPageWidget* leaving = pages_[old];
    // A page with a job still running is not stored or left; the tab goes back to it.
    if (leaving->Busy()) {
        SyncTabs();
        return;
    }
    leaving->PullControls();
    if (!sheet_.LeaveActivePage()) {
        SyncTabs();   // the tab goes back to the page that refused
        return;
    }
    const auto to = static_cast<std::size_t>(index);
    pages_[to]->Run([this, to] { sheet_.ActivatePage(to); }, PAGE_READ_MAX);
}

// Both runners must be idle: the page's carries its reads, the dialog's own the write-back.
void CRdbShellDialog::OnWriteClicked()
{
    RdbPageWidget* shown = pages_[sheet_.ActivePage()];
    if (Busy() || shown->Busy()) return;
    shown->PullControls();
    if (!sheet_.OnWrite()) {
        shown->PushControls();
        return;
    }
    // The count is taken after OnWrite has stored the shown page, so it can reflect that page's
    // fields. The dialog closes when the job ends.
    RunRequests([this] { writeBack_.Run(); }, writeBack_.RequestCount(), [this] { accept(); });
}
