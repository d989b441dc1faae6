/*
 * Lays out three level combos, one to a row, and hands OK to CAccess; the result stays in the
 * logic object for the caller to read.
 */
#include "server/settings/CAccessDialog.h"
#include "server/dialogs/ToolWindow.h"


CAccessDialog::CAccessDialog(CAccess& logic, const AppStrings& strings, QWidget* parent)
    : ToolDialog(logic, strings, parent), logic_(logic)
{
    ControlTable t;
    t.cells = {{ControlKind::Combo, IDC_CONNECTION_VIEW_LEVEL, 0, 0},
               {ControlKind::Combo, IDC_SETTINGS_LEVEL, 1, 0},
               {ControlKind::Combo, IDC_RIGHTS_LEVEL, 2, 0}};
    LayOut(t, {});
    OkCancelRow([this] {
        logic_.OnOK();
        return true;
    });
    PushControls();
}

bool RunAccessDialog(CAccess& logic, const AppStrings& strings, QWidget* parent)
{
    // The destructor of CAccessDialog is protected, so it cannot be a local variable itself;
    // ToolWindow wraps it.
    ToolWindow<CAccessDialog> dialog(logic, strings, parent);
    return dialog.exec() == QDialog::Accepted;
}
