#pragma once
// What the engine asks of the shell besides the tray icon: a modal message box and the
// application's wait cursor. The shell implements EngineNotifier and hands it to the engine
// (CMcuSio::Parts); without one the engine stays silent.
//
// Called on the thread of the engine call that needs it: Stop on the user-interface thread,
// Transact on whichever thread makes the request (a worker thread too). An implementation must
// post to the user-interface thread when called from another one, must not call back into the
// engine, and must not hold a lock the link thread takes.

#include <string_view>

class EngineNotifier {
public:
    virtual ~EngineNotifier() = default;
    // Shows `text` in a modal message box and returns when it is closed.
    virtual void ShowMessage(std::string_view text) = 0;
    // Turns the application's wait cursor on or off.
    virtual void SetWaitCursor(bool on) = 0;
};

// No shell: nothing is shown.
class NoEngineNotifier final : public EngineNotifier {
public:
    void ShowMessage(std::string_view) override {}
    void SetWaitCursor(bool) override {}
};
