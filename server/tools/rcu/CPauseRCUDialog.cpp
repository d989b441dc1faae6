#include "server/tools/rcu/CPauseRCUDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace pausercu;

CPauseRCUDialog::CPauseRCUDialog(CPauseRCU& logic, const AppStrings& strings, QWidget* parent)
    : ToolDialog(logic, strings, parent), logic_(logic)
{
    auto* layout = new QVBoxLayout(Body());
    auto* top = new QGridLayout;
    layout->addLayout(top);
    auto* combo318 = Named(new QComboBox(Body()), IDC_318);
    connect(combo318, &QComboBox::activated, this,
            [this] { RunRequests([this] { logic_.OnSelchange318(); }, 1, [this] { ShowBoxes(); }); });
    top->addWidget(new QLabel(DialogText("label318"), Body()), 0, 0);
    top->addWidget(combo318, 0, 1);
    auto* range = Named(new QComboBox(Body()), IDC_RANGE);
    connect(range, &QComboBox::activated, this, [this] {
        Handle([this] { logic_.OnSelchangeRange(); });
        ShowBoxes();
    });
    top->addWidget(new QLabel(DialogText("labelRange"), Body()), 1, 0);
    top->addWidget(range, 1, 1);

    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    for (int k = 0; k < BOXES; ++k) {
        auto* box = Named(new QCheckBox(Body()), IDC_FIRST_BOX + k);
        boxes_[static_cast<std::size_t>(k)] = box;
        connect(box, &QCheckBox::clicked, this, [this, k] {
            Handle([this, k] { logic_.OnToggle(k); });
            ShowBoxes();
        });
        grid->addWidget(box, k % 5, k / 5);
    }

    auto* buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    buttons->addStretch(1);
    auto* ok = Named(new QPushButton(DialogText(IDC_OK), Body()), IDC_OK);
    connect(ok, &QPushButton::clicked, this, [this] { Write(); });
    buttons->addWidget(ok);
    auto* leave = Named(new QPushButton(DialogText(IDC_LEAVE), Body()), IDC_LEAVE);
    connect(leave, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(leave);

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
