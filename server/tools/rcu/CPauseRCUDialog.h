#pragma once
// The thin QDialog of CPauseRCU (dialog 1018): ten boxes in two columns of five, their texts
// from the logic, red while their RCU is stopped. OK writes the mask on the dialog's runner
// and closes; a write not acknowledged shows message 10007 once the dialog is closed.

#include "server/tools/rcu/CPauseRCU.h"
#include "server/dialogs/ToolDialog.h"

#include <array>

class QCheckBox;

class CPauseRCUDialog : public ToolDialog {
    Q_OBJECT
public:
    CPauseRCUDialog(CPauseRCU& logic, const AppStrings& strings, QWidget* parent = nullptr);

    // Whether the write after OK was acknowledged (false when none was made).
    bool Written() const { return written_; }
    bool WriteTried() const { return writeTried_; }

protected:
    ~CPauseRCUDialog() override = default;

private:
    void ShowBoxes();
    void Write();
    CPauseRCU& logic_;
    std::array<QCheckBox*, pausercu::BOXES> boxes_{};
    bool written_ = false;
    bool writeTried_ = false;
};
