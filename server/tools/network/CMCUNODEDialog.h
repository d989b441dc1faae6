#pragma once
// The thin QDialog of CMCUNODE (dialog 1017): controls named "id<control>", texts from the
// string tables, every handler's requests on the dialog's runner; the downloads step bar 1304
// by queued calls while the dialog repaints.

#include "server/tools/network/CMCUNODE.h"
#include "server/dialogs/ToolDialog.h"

class QProgressBar;

class CMCUNODEDialog : public ToolDialog {
    Q_OBJECT
public:
    CMCUNODEDialog(CMCUNODE& logic, const AppStrings& strings, QWidget* parent = nullptr);

protected:
    ~CMCUNODEDialog() override = default;

private:
    CMCUNODE& logic_;
    QProgressBar* bar_ = nullptr;
};
