#include "server/tools/network/CMcu537Dialog.h"
#include "server/dialogs/ToolWindow.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CMcu537Dialog::CMcu537Dialog(CMcu537& logic, const AppStrings& strings, QWidget* parent)
    : ToolDialog(logic, strings, parent), logic_(logic)
{
    auto* layout = new QVBoxLayout(Body());
    auto* combos = new QGridLayout;
    auto* node = Named(new QComboBox(Body()), IDC_537_318_COMBO);
    auto* kind = Named(new QComboBox(Body()), IDC_537_KIND_COMBO);
    auto* range = Named(new QComboBox(Body()), IDC_537_RANGE_COMBO);
    combos->addWidget(new QLabel(DialogText("318"), Body()), 0, 0);
    combos->addWidget(node, 0, 1);
    combos->addWidget(new QLabel(DialogText("kind"), Body()), 1, 0);
    combos->addWidget(kind, 1, 1);
    combos->addWidget(new QLabel(DialogText("range"), Body()), 2, 0);
    combos->addWidget(range, 2, 1);
    layout->addLayout(combos);

    auto* grid = new QGridLayout;
    for (int i = 0; i < MCU537_ENTRIES; ++i) {
        auto* edit = Named(new QLineEdit(Body()), IDC_537_ENTRY + i);
        edit->setMaxLength(3);
        edit->setMinimumWidth(48);
        grid->addWidget(edit, i / 4, i % 4);
    }
    layout->addLayout(grid);

    auto* buttons = new QHBoxLayout;
    auto* ok = Named(new QPushButton(DialogText(IDOK), Body()), IDOK);
    auto* cancel = Named(new QPushButton(DialogText(IDCANCEL), Body()), IDCANCEL);
    auto* reset = Named(new QPushButton(DialogText(IDC_537_RESET), Body()), IDC_537_RESET);
    ok->setDefault(true);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(reset);
    layout->addLayout(buttons);

    connect(node, &QComboBox::activated, this, [this] {
        Handle([this] { logic_.OnSelchange318(); });
        Refused();
    });
    connect(range, &QComboBox::activated, this, [this] {
        Handle([this] { logic_.OnSelchangeRange(); });
        Refused();
    });
    connect(kind, &QComboBox::activated, this, [this] { Handle([this] { logic_.OnSelchangeKind(); }); });
    connect(reset, &QPushButton::clicked, this, [this] { Handle([this] { logic_.OnReset(); }); });
    connect(cancel, &QPushButton::clicked, this, &CMcu537Dialog::reject);
    connect(ok, &QPushButton::clicked, this, [this] {
        bool close = false;
        Handle([&] { close = logic_.OnOK(); });
        if (close)
            accept();
        else
            Refused();
    });
    PushControls();
}

void CMcu537Dialog::Refused()
{
    if (logic_.FocusControl() < 0) return;
    if (QWidget* w = Control(logic_.FocusControl())) w->setFocus();
}

bool RunCMcu537Dialog(CMcu537& logic, const AppStrings& strings, QWidget* parent)
{
    ToolWindow<CMcu537Dialog> dialog(logic, strings, parent);
    return dialog.exec() == QDialog::Accepted;
}
