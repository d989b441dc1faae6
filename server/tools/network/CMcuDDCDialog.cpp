#include "server/tools/network/CMcuDDCDialog.h"

#include "server/dialogs/QtBarSink.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

using namespace mcuddc;

CMcuDDCDialog::CMcuDDCDialog(CMcuDDC& logic, const AppStrings& strings, QWidget* parent)
    : ToolDialog(logic, strings, parent), logic_(logic)
{
    auto* layout = new QVBoxLayout(Body());
    auto* top = new QGridLayout;
    layout->addLayout(top);
    auto label = [&](const char* part) { return new QLabel(DialogText(part), Body()); };

    auto* combo318 = Named(new QComboBox(Body()), IDC_318);
    connect(combo318, &QComboBox::activated, this, [this] { Run([this] { logic_.OnMcuChange(); }, 4); });
    top->addWidget(label("label318"), 0, 0);
    top->addWidget(combo318, 0, 1);
    auto* point = Named(new QLineEdit(Body()), IDC_POINT);
    point->setMaximumWidth(60);
    // Keys typed while a read runs are kept; the number they make is read when it ends.
    KeepInputWhileBusy(point);
    connect(point, &QLineEdit::textEdited, this, [this] {
        if (Busy()) {
            pointTyped_ = true;
            return;
        }
        Run([this] { logic_.OnPointChange(); }, 1);
    });
    spin_ = Named(new QSpinBox(Body()), IDC_SPIN);
    spin_->setRange(0, 255);
    spin_->setWrapping(true);
    spin_->setMaximumWidth(20);   // its arrows only: the number is edit 1141's
    connect(spin_, &QSpinBox::valueChanged, this, [this](int v) { Run([this, v] { logic_.SetPoint(v); }, 1); });
    auto* pointRow = new QHBoxLayout;
    pointRow->addWidget(point);
    pointRow->addWidget(spin_);
    pointRow->addStretch(1);
    top->addWidget(label("point"), 1, 0);
    top->addLayout(pointRow, 1, 1);
    top->addWidget(Named(new QComboBox(Body()), IDC_KIND), 0, 2);
    auto* name = Named(new QLineEdit(Body()), IDC_NAME);
    name->setMaxLength(16);
    top->addWidget(name, 1, 2);

    auto* values = new QGridLayout;
    layout->addLayout(values);
    const int edits[][2] = {{IDC_MAINTENANCE_HOURS, IDC_RUN_HOURS},
                            {IDC_MAINTENANCE_COUNT, IDC_RUN_COUNT},
                            {IDC_MIN_RUN_SECONDS, IDC_MIN_STOP_SECONDS}};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 2; ++col) {
            const int id = edits[row][col];
            values->addWidget(new QLabel(DialogText(id), Body()), row, col * 2);
            auto* e = Named(new QLineEdit(Body()), id);
            e->setMaximumWidth(80);
            values->addWidget(e, row, col * 2 + 1);
        }

    auto* switches = new QHBoxLayout;
    layout->addLayout(switches);
    struct Pair {
        const char* group;
        int set;
        int clear;
    };
    for (const Pair& p : {Pair{"groupManual", IDC_MANUAL, IDC_AUTO}, Pair{"groupOn", IDC_ON, IDC_OFF},
                          Pair{"groupMessage", IDC_MESSAGE_YES, IDC_MESSAGE_NO},
                          Pair{"groupDelay", IDC_DELAY_YES, IDC_DELAY_NO}}) {
        auto* box = new QGroupBox(DialogText(p.group), Body());
        auto* v = new QVBoxLayout(box);
        v->addWidget(Named(new QRadioButton(DialogText(p.set), box), p.set));
        v->addWidget(Named(new QRadioButton(DialogText(p.clear), box), p.clear));
        switches->addWidget(box);
    }

    bar_ = Named(new QProgressBar(Body()), IDC_PROGRESS);
    bar_->setRange(0, IO_POINTS);
    bar_->setValue(0);
    layout->addWidget(bar_);

    auto* buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    buttons->addStretch(1);
    auto button = [&](int id, std::function<void()> handler, int total) {
        auto* b = Named(new QPushButton(DialogText(id), Body()), id);
        connect(b, &QPushButton::clicked, this, [this, handler = std::move(handler), total] { Run(handler, total); });
        buttons->addWidget(b);
    };
    // The save and the load step bar 1304 (points); the runner's own shows activity only.
    button(IDC_DOWNLOAD, [this] { logic_.OnDownload(); }, 0);
    button(IDC_WRITE, [this] { logic_.OnWrite(); }, 4);
    button(IDC_SAVE, [this] { logic_.OnSaveFile(); }, 0);
    auto* leave = Named(new QPushButton(DialogText(IDC_LEAVE), Body()), IDC_LEAVE);
    connect(leave, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(leave);

    ShowProgress(logic_.Progress(), bar_);
    AtEnd([&logic] { logic.DestroyWindow(); });   // when it never closed through done()
    PushControls();
    QTimer::singleShot(0, this, [this] { Run([this] { logic_.OnInitDialog(); }, 1); });
}

void CMcuDDCDialog::Run(std::function<void()> handler, int total)
{
    QWidget* focus = focusWidget();
    RunRequests(std::move(handler), total, [this, focus] {
        QSignalBlocker block(spin_);
        spin_->setValue(logic_.Controls().Value(IDC_SPIN));
        if (focus && focus->isEnabled()) focus->setFocus();
        if (std::exchange(pointTyped_, false)) Run([this] { logic_.OnPointChange(); }, 1);
    });
}

void CMcuDDCDialog::done(int result)
{
    if (Busy()) {
        Runner().Cancel();
        return;
    }
    if (logic_.Destroyed()) return ToolDialog::done(result);
    RunRequests([this] { logic_.DestroyWindow(); }, 1, [this, result] { ToolDialog::done(result); });
}
