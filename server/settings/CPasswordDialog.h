#pragma once
// The QDialogs of the account editor (1033) and the rights dialog (1357) over CPassword and
// CAccess: combos, the name edit and the password edit (never showing what it holds), OK and
// Cancel. The openers have run OnInitDialog.

#include "server/app/StringTable.h"
#include "server/settings/CAccess.h"
#include "server/settings/CPassword.h"
#include "server/dialogs/ToolDialog.h"

class CPasswordDialog final : public ToolDialog {
    Q_OBJECT
public:
    CPasswordDialog(CPassword& logic, const AppStrings& strings, QWidget* parent);

private:
    CPassword& logic_;
};

class CAccessDialog final : public ToolDialog {
    Q_OBJECT
public:
    CAccessDialog(CAccess& logic, const AppStrings& strings, QWidget* parent);

private:
    CAccess& logic_;
};

bool RunPasswordDialog(CPassword& logic, const AppStrings& strings, QWidget* parent);
bool RunAccessDialog(CAccess& logic, const AppStrings& strings, QWidget* parent);
