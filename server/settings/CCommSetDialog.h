#pragma once
// The QDialog of CCommSet (dialog 1002): the nine link radios (the modem's captioned with the
// modem's name), the poll check box, the interval slider and its text, the server folder with
// its button, OK and Cancel. The slider's moves alone reach the logic.

#include "server/app/strings/StringTable.h"
#include "server/settings/CCommSet.h"
#include "server/dialogs/ToolDialog.h"

class CCommSetDialog : public ToolDialog {
    Q_OBJECT
public:
    CCommSetDialog(CCommSet& logic, const AppStrings& strings, QWidget* parent);

protected:
    ~CCommSetDialog() override = default;

private:
    CCommSet& logic_;
};

bool RunCommSetDialog(CCommSet& logic, const AppStrings& strings, QWidget* parent);
