#pragma once
// The thin QDialog of CNfrdrEdit (dialog 1041): the node, door and 318 combos (no handlers),
// the five time edits, the option boxes and the entry/exit radios, the masked five-digit
// password, the offset, the three live switches and read, write and leave. The 318s are read
// on the dialog's runner once it shows. A switch takes its look back at once when clicked:
// only the status read after its command sets it.

#include "server/tools/netreader/CNfrdrEdit.h"
#include "server/dialogs/ToolDialog.h"

class CNfrdrEditDialog : public ToolDialog {
    Q_OBJECT
public:
    CNfrdrEditDialog(CNfrdrEdit& logic, const AppStrings& strings, QWidget* parent = nullptr);

protected:
    ~CNfrdrEditDialog() override = default;

private:
    // On the runner: the handler of switch `control`.
    void Switch(int control);
    CNfrdrEdit& logic_;
};
