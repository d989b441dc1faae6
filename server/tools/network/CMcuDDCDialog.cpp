#include "server/tools/network/CMcuDDCDialog.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QSpinBox>
#include <QTimer>

#include <utility>

using namespace mcuddc;

CMcuDDCDialog::CMcuDDCDialog(CMcuDDC& logic, const AppStrings& strings, QWidget* parent)
    : ToolDialog(logic, strings, parent), logic_(logic)
{
    using K = ControlKind;
    ControlTable t;
    // The kind and the name have no caption of their own.
    t.cells = {{K::Combo, IDC_318, 0, 0, 2, "label318"}, {K::Edit, IDC_POINT, 1, 0, 1, "point"},
               {K::Spin, IDC_SPIN, 1, 1},           {K::Combo, IDC_KIND, 0, 2, 1, ""},
               {K::Edit, IDC_NAME, 1, 2, 1, ""}};
    const int edits[] = {IDC_MAINTENANCE_HOURS, IDC_RUN_HOURS,       IDC_MAINTENANCE_COUNT,
                         IDC_RUN_COUNT,         IDC_MIN_RUN_SECONDS, IDC_MIN_STOP_SECONDS};
    for (int i = 0; i < 6; ++i) t.cells.push_back({K::Edit, edits[i], 2 + i / 2, i % 2});
    struct Pair {
        const char* group;
        int set;
        int clear;
    };
    const Pair pairs[] = {{"groupManual", IDC_MANUAL, IDC_AUTO},
                          {"groupOn", IDC_ON, IDC_OFF},
                          {"groupMessage", IDC_MESSAGE_YES, IDC_MESSAGE_NO},
                          {"groupDelay", IDC_DELAY_YES, IDC_DELAY_NO}};
    for (int i = 0; i < 4; ++i) {
        t.cells.push_back({K::Radio, pairs[i].set, 5, i});
        t.cells.push_back({K::Radio, pairs[i].clear, 6, i});
        t.frames.push_back({5, i, 2, 1, pairs[i].group});
    }
    t.cells.push_back({K::Progress, IDC_PROGRESS, 7, 0, 4});
    const int row[] = {IDC_DOWNLOAD, IDC_WRITE, IDC_SAVE, IDC_LEAVE};
    for (int i = 0; i < 4; ++i) t.cells.push_back({K::Button, row[i], 8, i});
    t.sections = {0, 2, 5, 7};
    LayOut(t, [this](int id) {
        // The save and the load step bar 1304 (points); the runner's own shows activity only.
        switch (id) {
        case IDC_318: Run([this] { logic_.OnMcuChange(); }, 4); break;
        case IDC_SPIN: Run([this, v = spin_->value()] { logic_.SetPoint(v); }, 1); break;
        case IDC_DOWNLOAD: Run([this] { logic_.OnDownload(); }, 0); break;
        case IDC_WRITE: Run([this] { logic_.OnWrite(); }, 4); break;
        case IDC_SAVE: Run([this] { logic_.OnSaveFile(); }, 0); break;
        case IDC_LEAVE: reject(); break;
        }
    });

    auto* point = static_cast<QLineEdit*>(Control(IDC_POINT));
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
    spin_ = static_cast<QSpinBox*>(Control(IDC_SPIN));
    spin_->setRange(0, 255);
    spin_->setWrapping(true);
    spin_->setMaximumWidth(20);   // its arrows only: the number is edit 1141's
    for (auto* grid : Body()->findChildren<QGridLayout*>()) grid->setAlignment(spin_, Qt::AlignLeft);
    auto* name = static_cast<QLineEdit*>(Control(IDC_NAME));
    name->setMaxLength(16);
    name->setMaximumWidth(QWIDGETSIZE_MAX);
    bar_ = static_cast<QProgressBar*>(Control(IDC_PROGRESS));
    bar_->setRange(0, IO_POINTS);

    ShowProgress(logic_.Progress(), bar_);
    AtEnd([&logic] { logic.DestroyWindow(); });   // when it never closed through done()
    PushControls();
    QTimer::singleShot(0, this, [this] { Run([this] { logic_.OnInitDialog(); }, 1); });
}

void CMcuDDCDialog::Run(std::function<void()> handler, int total)
{
    QWidget* focus = focusWidget();
    RunRequests(std::move(handler), total, [this, focus] {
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
