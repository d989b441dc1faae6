#pragma once
// The QDialog of CMcu537 (dialog 1014): the 318 node, reader kind and range combos, the
// sixteen entries in four rows of four, OK, Cancel and Reset.

#include "server/app/strings/StringTable.h"
#include "server/tools/network/CMcu537.h"
#include "server/dialogs/ToolDialog.h"

class CMcu537Dialog : public ToolDialog {
    Q_OBJECT
public:
    CMcu537Dialog(CMcu537& logic, const AppStrings& strings, QWidget* parent);

protected:
    ~CMcu537Dialog() override = default;

private:
    void Refused();
    CMcu537& logic_;
};

// Runs the dialog modally over `parent`; true when it ended with OK (QtDialogHost's factory).
bool RunCMcu537Dialog(CMcu537& logic, const AppStrings& strings, QWidget* parent);
