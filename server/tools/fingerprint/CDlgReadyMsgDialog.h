#pragma once
// The QDialog of CDlgReadyMsg (dialog 1372): two line edits that accept only what CP950 has.

#include "server/tools/fingerprint/CDlgReadyMsg.h"
#include "server/dialogs/ToolDialog.h"

class CDlgReadyMsgDialog : public ToolDialog {
    Q_OBJECT
public:
    CDlgReadyMsgDialog(CDlgReadyMsg& logic, const AppStrings& strings, QWidget* parent = nullptr);

protected:
    ~CDlgReadyMsgDialog() override = default;

private:
    CDlgReadyMsg& logic_;
};
