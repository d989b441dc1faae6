#pragma once
// The modeless window of CDialup (dialog 1361): the destination combo with its edit field
// (1374; it inserts nothing itself: a typed name goes to the logic on Return and at Connect),
// the plan list (1373), the phone number (1370), the status text (1372), Connect (1), Disconnect
// (2; also Escape and closing: the window stays until the main frame destroys it) and Add (3).
// Its timer drives the logic's tick every DIAL_TICK_MS; no tick runs inside a handler.

#include "server/app/DialogCommands.h"
#include "server/app/strings/StringTable.h"
#include "server/settings/CDialup.h"
#include "server/dialogs/ToolDialog.h"

#include <functional>

class QComboBox;
class QTimer;

class CDialupDialog : public ToolDialog {
    Q_OBJECT
public:
    CDialupDialog(CDialup& logic, const AppStrings& strings, QWidget* parent);
    // Disconnect.
    void reject() override;
    // One tick of the timer, as the timer runs it.
    void Tick();

protected:
    ~CDialupDialog() override = default;

private:
    // Pulls the controls (the destination's typed text with them), runs `handler`, pushes.
    void Run(const std::function<void()>& handler);
    void PullDestination();
    void PushDestination();
    void PushStatus();

    CDialup& logic_;
    QComboBox* destination_ = nullptr;
    QTimer* timer_ = nullptr;
    bool inHandler_ = false;
};
