#pragma once
// The QDialog of CDutyTypeSel (dialog 1365): the two radio groups, the three "HH:mm" pickers,
// the check boxes, the backup folder's and the program's buttons captioned with what the logic
// holds, the parameters edit, OK and Cancel.

#include "server/app/strings/StringTable.h"
#include "server/settings/CDutyTypeSel.h"
#include "server/dialogs/ToolDialog.h"

class QPushButton;

class CDutyTypeSelDialog : public ToolDialog {
    Q_OBJECT
public:
    CDutyTypeSelDialog(CDutyTypeSel& logic, const AppStrings& strings, QWidget* parent);

protected:
    ~CDutyTypeSelDialog() override = default;

private:
    void Captions();
    CDutyTypeSel& logic_;
    QPushButton* backupFolder_;
    QPushButton* childProgram_;
};

bool RunDutyTypeSelDialog(CDutyTypeSel& logic, const AppStrings& strings, QWidget* parent);
