#include "server/settings/CPasswordDialog.h"
#include "server/dialogs/ToolWindow.h"

#include <QLineEdit>

#include <string>

CPasswordDialog::CPasswordDialog(CPassword& logic, const AppStrings& strings, QWidget* parent)
    : ToolDialog(logic, strings, parent), logic_(logic)
{
    using K = ControlKind;
    ControlTable t;
    // The level, name and password captions are keyed by their labels' ids.
    const std::string level = std::to_string(IDC_LEVEL_LABEL);
    const std::string name = std::to_string(IDC_NAME_LABEL);
    const std::string password = std::to_string(IDC_PASSWORD_LABEL);
    t.cells = {{K::Combo, IDC_ACCOUNT_COMBO, 0, 0, 1, "user"},
               {K::Combo, IDC_LEVEL_COMBO, 1, 0, 1, level.c_str()},
               {K::Edit, IDC_NAME_EDIT, 2, 0, 1, name.c_str()},
               {K::Edit, IDC_PASSWORD_EDIT, 3, 0, 1, password.c_str()}};
    LayOut(t, [this](int id) {
        if (id == IDC_ACCOUNT_COMBO) Handle([this] { logic_.OnSelchangeAccount(); });
    });
    for (int id : {IDC_NAME_EDIT, IDC_PASSWORD_EDIT}) {
        auto* e = static_cast<QLineEdit*>(Control(id));
        e->setMaxLength(static_cast<int>(ACCOUNT_TEXT_MAX));
        e->setMaximumWidth(QWIDGETSIZE_MAX);
    }
    static_cast<QLineEdit*>(Control(IDC_PASSWORD_EDIT))->setEchoMode(QLineEdit::Password);
    OkCancelRow([this] { return logic_.OnOK(); });
    PushControls();
}

bool RunPasswordDialog(CPassword& logic, const AppStrings& strings, QWidget* parent)
{
    ToolWindow<CPasswordDialog> dialog(logic, strings, parent);
    return dialog.exec() == QDialog::Accepted;
}
