#pragma once
// The QDialog of the rights dialog (IDD_ACCESS) over CAccess: one level combo a right, OK and
// Cancel. The opener has run OnInitDialog.

#include "server/app/strings/StringTable.h"
#include "server/settings/CAccess.h"
#include "server/dialogs/ToolDialog.h"

class CAccessDialog : public ToolDialog {
    Q_OBJECT
public:
    CAccessDialog(CAccess& logic, const AppStrings& strings, QWidget* parent);

protected:
    ~CAccessDialog() override = default;

private:
    CAccess& logic_;
};

bool RunAccessDialog(CAccess& logic, const AppStrings& strings, QWidget* parent);
