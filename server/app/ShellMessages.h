#pragma once
// The shell's modal message boxes, behind one small interface so that a test can answer them
// without a box appearing (tests/support/RecordingMessages.h). Also the engine's notifier and
// the error log's message sink, both of which may be called off the user-interface thread: there they queue
// the box to the user-interface thread and return at once, so the link thread never waits.

#include "server/engine/EngineNotifier.h"
#include "server/tcp/SystemErrorNotifier.h"

#include <QString>
#include <QStringList>

class QWidget;

class ShellMessages {
public:
    virtual ~ShellMessages() = default;
    // A modal box with an OK button, titled with the program's title. User-interface thread.
    virtual void Show(const QString& text, bool error = false) = 0;
};

// The box, and the text on standard error with the program's name; on a platform without a
// screen (offscreen, minimal) only the text: the box is not waited on.
class QtMessages final : public ShellMessages {
public:
    void Show(const QString& text, bool error) override;
};

// The engine's message boxes and wait cursor, and the error log's message boxes.
class ShellNotifier final : public EngineNotifier, public SystemErrorNotifier {
public:
    explicit ShellNotifier(ShellMessages& messages) : messages_(messages) {}
    // On the user-interface thread: the box now; elsewhere: queued.
    void ShowMessage(std::string_view text) override;
    void SetWaitCursor(bool on) override;
    // Always queued (the link thread and the start-up call it).
    void Notify(SystemMessage message) override;

private:
    ShellMessages& messages_;
};
