#pragma once
// The QDialog of the account editor (IDD_PASSWORD) over CPassword: the account and level
// combos, the name edit and the password edit (never showing what it holds), OK and Cancel.
// The opener has run OnInitDialog.

#include "server/app/strings/StringTable.h"
#include "server/settings/CPassword.h"
#include "server/dialogs/ToolDialog.h"

class CPasswordDialog : public ToolDialog {
    Q_OBJECT
public:
    CPasswordDialog(CPassword& logic, const AppStrings& strings, QWidget* parent);

protected:
    ~CPasswordDialog() override = default;

private:
    CPassword& logic_;
};

bool RunPasswordDialog(CPassword& logic, const AppStrings& strings, QWidget* parent);
