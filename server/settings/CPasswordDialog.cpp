#include "server/settings/CPasswordDialog.h"
#include "server/dialogs/ToolWindow.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CPasswordDialog::CPasswordDialog(CPassword& logic, const AppStrings& strings, QWidget* parent)
    : ToolDialog(logic, strings, parent), logic_(logic)
{
    auto* layout = new QVBoxLayout(Body());
    auto* grid = new QGridLayout;
    auto* account = Named(new QComboBox(Body()), IDC_ACCOUNT_COMBO);
    auto* level = Named(new QComboBox(Body()), IDC_LEVEL_COMBO);
    auto* name = Named(new QLineEdit(Body()), IDC_NAME_EDIT);
    auto* password = Named(new QLineEdit(Body()), IDC_PASSWORD_EDIT);
    name->setMaxLength(static_cast<int>(ACCOUNT_TEXT_MAX));
    password->setMaxLength(static_cast<int>(ACCOUNT_TEXT_MAX));
    password->setEchoMode(QLineEdit::Password);
    grid->addWidget(new QLabel(DialogText("user"), Body()), 0, 0);
    grid->addWidget(account, 0, 1);
    grid->addWidget(new QLabel(DialogText(IDC_LEVEL_LABEL), Body()), 1, 0);
    grid->addWidget(level, 1, 1);
    grid->addWidget(new QLabel(DialogText(IDC_NAME_LABEL), Body()), 2, 0);
    grid->addWidget(name, 2, 1);
    grid->addWidget(new QLabel(DialogText(IDC_PASSWORD_LABEL), Body()), 3, 0);
    grid->addWidget(password, 3, 1);
    layout->addLayout(grid);
    auto* ok = OkRow(IDOK, DialogText(IDOK), IDCANCEL, DialogText(IDCANCEL));
    ok->setDefault(true);

    connect(account, &QComboBox::activated, this, [this] { Handle([this] { logic_.OnSelchangeAccount(); }); });
    connect(ok, &QPushButton::clicked, this, [this] {
        bool close = false;
        Handle([&] { close = logic_.OnOK(); });
        if (close) accept();
    });
    PushControls();
}

bool RunPasswordDialog(CPassword& logic, const AppStrings& strings, QWidget* parent)
{
    ToolWindow<CPasswordDialog> dialog(logic, strings, parent);
    return dialog.exec() == QDialog::Accepted;
}
