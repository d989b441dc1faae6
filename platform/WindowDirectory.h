#pragma once
// The window directory: the stand-in for "the top-level windows" and posting window messages
// between programs. A top-level window that other programs must reach registers its title and
// a datagram socket in RuntimeDir()/windows/; posting to a title sends (message, wParam,
// lParam) to that socket. Nothing happens when no such window is registered. The format is
// documented for outside programs in docs/WINDOWS.md.
//
// A registration lives as long as its WindowRegistration object and its process: the entry
// file carries a lock of the registering process, so a program that died (SIGKILL included)
// leaves no window that can be found, and the next listing removes its files.
//
// Threads: any. One WindowRegistration is read by one thread at a time.

#include "platform/detail/UniqueFd.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// One posted message: 12 bytes on the wire, each field little-endian.
struct WindowMessage {
    std::uint32_t message = 0;
    std::uint32_t wParam = 0;
    std::int32_t lParam = 0;
    bool operator==(const WindowMessage&) const = default;
};

inline constexpr std::size_t WINDOW_MESSAGE_SIZE = 12;
// Titles are 1 to this many bytes of UTF-8 without control characters.
inline constexpr std::size_t WINDOW_TITLE_MAX = 255;

// Directory messages besides the system's own window messages (those stay below 0x10000).
// "Show the window restored if it is minimised and bring it with its last active pop-up to
// the front"; wParam and lParam 0.
inline constexpr std::uint32_t WM_PELOX_ACTIVATE = 0x00010001;

// A live entry of the directory.
struct WindowEntry {
    std::string id;      // the entry's file stem, unique for the registration
    std::string title;
};

class WindowRegistration {
public:
    // Registers a window titled `title`; null when the title is not valid or the directory
    // cannot be used.
    static std::unique_ptr<WindowRegistration> Register(std::string_view title);
    ~WindowRegistration();   // withdraws the entry
    WindowRegistration(const WindowRegistration&) = delete;
    WindowRegistration& operator=(const WindowRegistration&) = delete;

    const std::string& Id() const { return id_; }
    const std::string& Title() const { return title_; }
    // Readable (poll, a socket notifier) while a message waits.
    int Fd() const { return sockFd_.Get(); }
    // The next waiting message; nullopt when none waits. Datagrams of another size than
    // WINDOW_MESSAGE_SIZE are dropped unread. Never blocks.
    std::optional<WindowMessage> Receive();

private:
    WindowRegistration() = default;
    std::string id_;
    std::string title_;
    detail::UniqueFd sockFd_;
    detail::UniqueFd entryFd_;   // holds the entry's liveness lock
};

// The live windows, oldest registration first. Removes the files of dead entries.
std::vector<WindowEntry> ListWindows();

// Posts to the first live window whose title is exactly `title`. True when sent.
bool PostToWindowTitled(std::string_view title, const WindowMessage& m);
// Posts to the first live window whose title begins with `prefix`. True when sent.
bool PostToWindowTitleBegins(std::string_view prefix, const WindowMessage& m);
// Posts to the entry `id`. True when sent; never blocks (a full queue drops the message).
bool PostToWindow(const std::string& id, const WindowMessage& m);

} // namespace platform
