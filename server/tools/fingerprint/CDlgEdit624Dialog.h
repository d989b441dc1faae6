#pragma once
// The QDialog of CDlgEdit624 (dialog 1366). Password edits are masked, shown only while their
// "show" button is held, and never logged.

#include "server/tools/fingerprint/CDlgEdit624.h"
#include "server/dialogs/ToolDialog.h"

class CDlgEdit624Dialog : public ToolDialog {
    Q_OBJECT
public:
    // `mailboxesOnly`: the engine's flag for the template transfers.
    CDlgEdit624Dialog(CDlgEdit624& logic, const AppStrings& strings, QWidget* parent = nullptr,
                  MailboxesOnlyGuard::Switch mailboxesOnly = {});

protected:
    ~CDlgEdit624Dialog() override = default;

private:
    CDlgEdit624& logic_;
    class QProgressBar* templateBar_ = nullptr;
};
