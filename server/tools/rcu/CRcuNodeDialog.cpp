#include "server/tools/rcu/CRcuNodeDialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace rcunode;

CRcuNodeDialog::CRcuNodeDialog(CRcuNode& logic, const AppStrings& strings, QWidget* parent)
    : ToolDialog(logic, strings, parent), logic_(logic)
{
    auto* layout = new QVBoxLayout(Body());
    auto* top = new QGridLayout;
    layout->addLayout(top);
    auto label = [&](const char* part) { return new QLabel(DialogText(part), Body()); };
    auto edit = [&](int id) {
        auto* e = Named(new QLineEdit(Body()), id);
        e->setMaximumWidth(60);
        return e;
    };

    top->addWidget(label("labelRcu"), 0, 0);
    top->addWidget(Named(new QComboBox(Body()), IDC_RCU), 0, 1);
    auto* combo318 = Named(new QComboBox(Body()), IDC_318);
    connect(combo318, &QComboBox::activated, this, [this] { Run([this] { logic_.OnSelchange318(); }); });
    top->addWidget(label("label318"), 0, 2);
    top->addWidget(combo318, 0, 3);
    auto* type = Named(new QLabel(DialogText(IDC_TYPE), Body()), IDC_TYPE);
    top->addWidget(type, 1, 0);
    top->addWidget(label("pps"), 1, 1);
    top->addWidget(edit(IDC_POINTS), 1, 2);
    auto* changeTo = new QGroupBox(DialogText("groupChangeTo"), Body());
    auto* changeRow = new QHBoxLayout(changeTo);
    changeRow->addWidget(new QLabel(DialogText("node"), changeTo));
    changeRow->addWidget(Named(new QLineEdit(changeTo), IDC_NODE));
    top->addWidget(changeTo, 1, 3);

    auto* modes = new QGridLayout;
    layout->addLayout(modes);
    for (int k = 0; k < CHANNELS; ++k) {
        modes->addWidget(new QLabel(QString("%1").arg(k, 2, 10, QChar('0')), Body()), k % 4, (k / 4) * 2);
        modes->addWidget(Named(new QComboBox(Body()), IDC_FIRST_MODE + k), k % 4, (k / 4) * 2 + 1);
    }

    auto* values = new QGridLayout;
    layout->addLayout(values);
    values->addWidget(new QLabel(DialogText(IDC_AVERAGE_LABEL), Body()), 0, 0);
    values->addWidget(edit(IDC_AVERAGE), 0, 1);
    values->addWidget(new QLabel(DialogText(IDC_SCAN_LABEL), Body()), 1, 0);
    values->addWidget(edit(IDC_SCAN), 1, 1);

    auto* buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    buttons->addStretch(1);
    auto* read = Named(new QPushButton(DialogText(IDC_READ), Body()), IDC_READ);
    connect(read, &QPushButton::clicked, this, [this] { Run([this] { logic_.OnRead(); }); });
    buttons->addWidget(read);
    auto* write = Named(new QPushButton(DialogText(IDC_WRITE), Body()), IDC_WRITE);
    connect(write, &QPushButton::clicked, this, [this] { Run([this] { logic_.OnWrite(); }); });
    buttons->addWidget(write);
    auto* leave = Named(new QPushButton(DialogText(IDC_LEAVE), Body()), IDC_LEAVE);
    connect(leave, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(leave);

    logic_.OnInitDialog();   // nothing is read yet
    PushControls();
}

void CRcuNodeDialog::Run(std::function<void()> handler)
{
    RunRequests(std::move(handler), 1, [this] {
        if (logic_.CloseRequested()) reject();
    });
}
