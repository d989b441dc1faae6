#pragma once
// How the engine's error log and request-file code show a message box without waiting for it:
// they hand the message to a SystemErrorNotifier, which must never block the calling thread
// (the link thread among them) on the user-interface thread. The shell implements it by
// queueing a message box to its own thread; SystemErrorQueue is the stand-in that keeps the
// messages for whoever takes them (the shell's timer, or a test).

#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

enum class MessageIcon { Information, Error };

struct SystemMessage {
    std::string title;   // empty: the program's own title
    std::string text;
    MessageIcon icon = MessageIcon::Information;
};

class SystemErrorNotifier {
public:
    virtual ~SystemErrorNotifier() = default;
    // Queues the message; returns at once. Any thread.
    virtual void Notify(SystemMessage message) = 0;
};

// Keeps up to SYSTEM_MESSAGES_KEPT messages; beyond that the oldest are dropped and counted.
class SystemErrorQueue final : public SystemErrorNotifier {
public:
    static constexpr std::size_t SYSTEM_MESSAGES_KEPT = 64;

    void Notify(SystemMessage message) override;
    // The messages queued so far, oldest first; the queue is empty afterwards. Any thread.
    std::vector<SystemMessage> TakeAll();
    std::size_t Dropped() const;

private:
    mutable std::mutex mutex_;
    std::deque<SystemMessage> messages_;
    std::size_t dropped_ = 0;
};

// The platform's own text for a system error code (an errno value); "Unknown error N" when it
// has none.
std::string SystemErrorText(int code);
