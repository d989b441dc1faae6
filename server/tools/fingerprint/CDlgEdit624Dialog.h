#pragma once
// The QDialog of CDlgEdit624 (dialog 1366). Password edits are masked, shown only while their
// "show" button is held, and never logged.

#include "server/tools/fingerprint/CDlgEdit624.h"
#include "server/dialogs/ToolDialog.h"

#include <memory>

class CDlgEdit624Dialog : public ToolDialog {
    Q_OBJECT
public:
    // `mailboxesOnly`: the engine's flag for the template transfers.
    CDlgEdit624Dialog(CDlgEdit624& logic, const AppStrings& strings, QWidget* parent = nullptr,
                  MailboxesOnlyGuard::Switch mailboxesOnly = {});

protected:
    ~CDlgEdit624Dialog() override = default;

private:
    // The transfers' status line and bar, posted from the worker to this thread.
    class LiveProgress final : public TemplateProgress {
    public:
        explicit LiveProgress(CDlgEdit624Dialog& d) : dlg_(d) {}
        void Status(const std::string& text) override;
        void Progress(int done, int total) override;

    private:
        CDlgEdit624Dialog& dlg_;
    };
    CDlgEdit624& logic_;
    std::shared_ptr<LiveProgress> live_;
    class QProgressBar* templateBar_ = nullptr;
};
