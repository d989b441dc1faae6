#pragma once
// The thin QDialog of CMcuDDC (dialog 1021): controls named "id<control>", texts from the
// string tables, every handler's requests on the dialog's runner. Typing in edit 1141 and the
// spin 1169 read the point; edit 1141 takes keys while a job runs, and the number it shows
// then is read when the job ends. Its closing, however it comes, starts the 318's scanning once.

#include "server/tools/network/CMcuDDC.h"
#include "server/dialogs/ToolDialog.h"

class QProgressBar;
class QSpinBox;

class CMcuDDCDialog : public ToolDialog {
    Q_OBJECT
public:
    CMcuDDCDialog(CMcuDDC& logic, const AppStrings& strings, QWidget* parent = nullptr);

    void done(int result) override;

protected:
    ~CMcuDDCDialog() override = default;

private:
    void Run(std::function<void()> handler, int total);
    CMcuDDC& logic_;
    QSpinBox* spin_ = nullptr;
    QProgressBar* bar_ = nullptr;
    bool pointTyped_ = false;   // edit 1141 typed in while a job ran
};
