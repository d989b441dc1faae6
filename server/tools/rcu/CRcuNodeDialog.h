#pragma once
// The thin QDialog of CRcuNode (dialog 1020): the RCU and 318 combos, the eight channel-mode
// combos (no handler), the four edits; read and write on the dialog's runner. It closes as
// cancelled when the logic asks for it (a failed read from the button, a wrong type).

#include "server/tools/rcu/CRcuNode.h"
#include "server/dialogs/ToolDialog.h"

class CRcuNodeDialog : public ToolDialog {
    Q_OBJECT
public:
    CRcuNodeDialog(CRcuNode& logic, const AppStrings& strings, QWidget* parent = nullptr);

protected:
    ~CRcuNodeDialog() override = default;

private:
    void Run(std::function<void()> handler);
    CRcuNode& logic_;
};
