#include "server/tools/rcu/CPauseRCUDialog.h"

#include <QCheckBox>
#include <QPalette>
#include <QPushButton>
#include <QTimer>

using namespace pausercu;

CPauseRCUDialog::CPauseRCUDialog(CPauseRCU& logic, const AppStrings& strings, QWidget* parent)
    : ToolDialog(logic, strings, parent), logic_(logic)
{
    using K = ControlKind;
    ControlTable t;
    t.cells = {{K::Combo, IDC_318, 0, 0, 1, "label318"}, {K::Combo, IDC_RANGE, 1, 0, 1, "labelRange"}};
    // Two columns of five; their texts come from the logic.
    for (int k = 0; k < BOXES; ++k) t.cells.push_back({K::Check, IDC_FIRST_BOX + k, 2 + k % 5, k / 5, 1, ""});
    t.sections = {0, 2};
    LayOut(t, [this](int id) {
        if (id == IDC_318) {
            RunRequests([this] { logic_.OnSelchange318(); }, 1, [this] { ShowBoxes(); });
            return;
        }
        if (id == IDC_RANGE)
            Handle([this] { logic_.OnSelchangeRange(); });
        else
            Handle([this, k = id - IDC_FIRST_BOX] { logic_.OnToggle(k); });
        ShowBoxes();
    });
    for (int k = 0; k < BOXES; ++k) boxes_[static_cast<std::size_t>(k)] = static_cast<QCheckBox*>(Control(IDC_FIRST_BOX + k));
    auto* ok = OkRow(IDC_OK, DialogText(IDC_OK), IDC_LEAVE, DialogText(IDC_LEAVE));
    connect(ok, &QPushButton::clicked, this, [this] { Write(); });

    PushControls();
    ShowBoxes();
    QTimer::singleShot(0, this, [this] { RunRequests([this] { logic_.OnInitDialog(); }, 1, [this] { ShowBoxes(); }); });
}

void CPauseRCUDialog::ShowBoxes()
{
    for (int k = 0; k < BOXES; ++k) {
        QCheckBox* box = boxes_[static_cast<std::size_t>(k)];
        box->setText(QString::fromStdString(logic_.Controls().Text(IDC_FIRST_BOX + k)));
        QPalette p = box->palette();
        p.setColor(QPalette::WindowText, logic_.Stopped(k) ? QColor(255, 0, 0) : QColor(0, 0, 0));
        p.setColor(QPalette::ButtonText, logic_.Stopped(k) ? QColor(255, 0, 0) : QColor(0, 0, 0));
        box->setPalette(p);
    }
}

void CPauseRCUDialog::Write()
{
    const auto node = logic_.Chosen318();
    if (!node || !logic_.MaskValid()) return;
    RunRequests([this, n = *node] { written_ = logic_.WriteMask(n); }, 1, [this] {
        writeTried_ = true;
        accept();
    });
}
