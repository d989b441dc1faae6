#pragma once
// The QDialog of CEdit624Alarm (dialog 1367). The seven days are read on the runner once the
// dialog shows; the day combo's handler hangs on activated.

#include "server/tools/fingerprint/CEdit624Alarm.h"
#include "server/dialogs/ToolDialog.h"

class CEdit624AlarmDialog : public ToolDialog {
    Q_OBJECT
public:
    CEdit624AlarmDialog(CEdit624Alarm& logic, const AppStrings& strings, QWidget* parent = nullptr);
    // Starts the reading (the program does it when the dialog shows; tests call it).
    void StartReading();

protected:
    ~CEdit624AlarmDialog() override = default;
    void showEvent(QShowEvent* e) override;

private:
    CEdit624Alarm& logic_;
    bool started_ = false;
};
