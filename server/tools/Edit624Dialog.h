#pragma once
// The QDialog of CDlgEdit624 (dialog 1366). Password edits are masked, shown only while their
// "show" button is held, and never logged.

#include "server/tools/CDlgEdit624.h"
#include "server/tools/ToolDialog.h"

class Edit624Dialog final : public ToolDialog {
    Q_OBJECT
public:
    Edit624Dialog(CDlgEdit624& logic, const AppStrings& strings, QWidget* parent = nullptr);

private:
    CDlgEdit624& logic_;
};
