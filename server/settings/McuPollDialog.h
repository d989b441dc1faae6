#pragma once
// The QDialog of McuPoll (dialog 1004): eight rows (poll check box captioned with the node
// number, type combo, "IP" check box, address edit, port edit), the form and page combos, OK
// and Cancel. Cancel, Escape and closing all end in McuPoll::OnCancel.

#include "server/app/strings/StringTable.h"
#include "server/settings/McuPoll.h"
#include "server/dialogs/ToolDialog.h"

class McuPollDialog : public ToolDialog {
    Q_OBJECT
public:
    McuPollDialog(McuPoll& logic, const AppStrings& strings, QWidget* parent);

protected:
    ~McuPollDialog() override = default;
    void reject() override;

private:
    // Handle, then the node numbers into the check boxes' captions and the focus after a refusal.
    void Run(const std::function<void()>& handler);
    void Captions();
    McuPoll& logic_;
};

bool RunMcuPollDialog(McuPoll& logic, const AppStrings& strings, QWidget* parent);
