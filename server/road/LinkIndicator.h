#pragma once
// The tray link icons and the interface through which the engine switches them. The main
// frame implements LinkIndicator and hands itself to the engine when it is created, and
// withdraws itself before it is destroyed.

#include <mutex>

inline constexpr int IDI_LINK_OK = 1049;          // after a good reply
inline constexpr int IDI_LINK_SENDING = 1050;     // a frame is about to be sent
inline constexpr int IDI_LINK_SENDING_TCP = 1051; // a frame is about to be sent to one TCP/IP node
inline constexpr int IDI_LINK_WAITING = 1052;     // a reply is awaited
inline constexpr int IDI_LINK_ERROR = 1053;       // after a failed exchange

// Implemented by the shell. SetLinkIcon is called on the link thread; it must not block on
// the user-interface thread (queue the change) and must not call back into the engine.
class LinkIndicator {
public:
    virtual ~LinkIndicator() = default;
    virtual void SetLinkIcon(int iconId) = 0;
};

// The engine's main-frame pointer: null until set. Show does nothing while it is null.
// Set and Show exclude each other, so once Set(nullptr) has returned no call into the old
// indicator is running or will start. Any thread.
class LinkIndicatorSlot {
public:
    void Set(LinkIndicator* indicator);
    LinkIndicator* Get() const;
    void Show(int iconId) const;

private:
    mutable std::mutex mutex_;
    LinkIndicator* indicator_ = nullptr;
};
