#include "platform/WindowDirectory.h"

#include "platform/ByteOrder.h"
#include "platform/RuntimeDir.h"
#include "platform/detail/FileIo.h"
#include "platform/detail/ObjectFile.h"
#include "platform/detail/UniqueFd.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {

namespace {

namespace fs = std::filesystem;
using detail::UniqueFd;

constexpr const char* kFolder = "windows";
// The files of one registration differ only in these suffixes; ListWindows picks out this one, so
// sockets and half-made entries are passed over.
constexpr const char* kEntrySuffix = ".win";
constexpr const char* kSocketSuffix = ".sock";
constexpr const char* kTempSuffix = ".tmp";

// RuntimeDir()/windows, private to us; empty when it cannot be had.
fs::path DirectoryFolder()
{
    const fs::path base = RuntimeDir();
    if (base.empty()) return {};
    const fs::path dir = base / kFolder;
    // EEXIST is fine: another program, or an earlier call, may have made the folder first.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return {};
    struct stat st {};
    // lstat does not follow links, so a symlink under this name fails the directory test instead
    // of leading elsewhere.
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return {};
    return dir;
}

bool ValidTitle(std::string_view title)
{
    if (title.empty() || title.size() > WINDOW_TITLE_MAX) return false;
    // The cast matters where char is signed: the UTF-8 byte 0xC3 would be -61 there and count as a
    // control character.
    return std::none_of(title.begin(), title.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

bool FillAddress(const fs::path& path, sockaddr_un& addr)
{
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    const std::string s = path.string();
    // The terminating NUL must fit as well, so a path exactly as long as sun_path is refused
    // rather than cut short.
    if (s.size() >= sizeof addr.sun_path) return false;
    std::memcpy(addr.sun_path, s.c_str(), s.size() + 1);
    return true;
}

// A name that sorts by registration time: nanoseconds, process, a counter of this process.
std::string NewId()
{
    // Tells apart two ids made within the same clock reading; atomic because registrations may run
    // on several threads.
    static std::atomic<unsigned> counter{0};
    timespec ts {};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    const unsigned long long ns =
        static_cast<unsigned long long>(ts.tv_sec) * 1000000000ULL + static_cast<unsigned long long>(ts.tv_nsec);
    char buf[64];
    // The padding to 20 digits, the most a 64-bit value needs, makes text order equal numeric
    // order, which the sort in ListWindows relies on.
    std::snprintf(buf, sizeof buf, "%020llu-%d-%u", ns, static_cast<int>(::getpid()), counter.fetch_add(1));
    return buf;
}

// Reads the title of an entry whose file is open; empty when it is not a valid one.
std::string ReadTitle(int fd)
{
    // The spare byte exposes an over-long title: a 300-byte file reads as 256 bytes and is
    // refused, not truncated to 255.
    char buf[WINDOW_TITLE_MAX + 1];
    const ssize_t n = ::pread(fd, buf, sizeof buf, 0);
    if (n <= 0 || static_cast<std::size_t>(n) > WINDOW_TITLE_MAX) return {};
    std::string title(buf, static_cast<std::size_t>(n));
    return ValidTitle(title) ? title : std::string();
}

} // namespace

std::unique_ptr<WindowRegistration> WindowRegistration::Register(std::string_view title)
{
    if (!ValidTitle(title)) return nullptr;
    const fs::path dir = DirectoryFolder();
    if (dir.empty()) return nullptr;

    // From here on a failed return also runs the destructor, which unlinks the names made from
    // id_; names that do not exist yet do no harm there.
    std::unique_ptr<WindowRegistration> reg(new WindowRegistration);
    reg->id_ = NewId();
    reg->title_ = std::string(title);

    const fs::path sockPath = dir / (reg->id_ + kSocketSuffix);
    sockaddr_un addr {};
    if (!FillAddress(sockPath, addr)) return nullptr;
    UniqueFd sock(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!sock.Valid()) return nullptr;
    ::unlink(sockPath.c_str());
    if (::bind(sock.Get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) return nullptr;
    ::chmod(sockPath.c_str(), 0600);

    // The entry appears by a rename only once it holds its title and its lock, so a listing
    // never takes a half-made entry for a dead one.
    const fs::path temp = dir / (reg->id_ + kTempSuffix);
    const fs::path entry = dir / (reg->id_ + kEntrySuffix);
    // O_EXCL ensures the file is newly made by this call, and O_RDWR serves both the title's write
    // and the read lock, which needs a readable descriptor.
    UniqueFd file(::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    // The order is the point: title, then lock, then rename. The lock belongs to the open file and
    // not to its name, so it survives the rename.
    bool ok = file.Valid() && detail::WriteAll(file.Get(), reg->title_.data(), reg->title_.size()) &&
              detail::SetByteLock(file.Get(), detail::kPresenceByte, F_RDLCK) &&
              ::rename(temp.c_str(), entry.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        ::unlink(sockPath.c_str());
        return nullptr;
    }
    // The descriptors must stay open as long as the object: closing the entry's would drop its
    // lock, and the next listing would delete the files.
    reg->sockFd_ = std::move(sock);
    reg->entryFd_ = std::move(file);
    return reg;
}

WindowRegistration::~WindowRegistration()
{
    // Without the folder the names cannot be removed here, but closing the entry still releases
    // the lock, so a later listing clears them away.
    const fs::path dir = DirectoryFolder();
    if (!dir.empty()) {
        ::unlink((dir / (id_ + kEntrySuffix)).c_str());
        ::unlink((dir / (id_ + kSocketSuffix)).c_str());
    }
    sockFd_.Reset();
    entryFd_.Reset();
}

// Takes datagrams off the queue until one has the right size or none is left, so one call may
// discard several.
std::optional<WindowMessage> WindowRegistration::Receive()
{
    for (;;) {
        std::uint8_t buf[WINDOW_MESSAGE_SIZE + 1];
        // With MSG_TRUNC the result is the datagram's real length even when it exceeds the buffer,
        // so a 40-byte one reports 40 and fails the size test below.
        const ssize_t n = ::recv(sockFd_.Get(), buf, sizeof buf, MSG_DONTWAIT | MSG_TRUNC);
        if (n < 0) {
            if (errno == EINTR) continue;
            // An empty queue and a real socket error look the same to the caller.
            return std::nullopt;
        }
        if (static_cast<std::size_t>(n) != WINDOW_MESSAGE_SIZE) continue;   // not ours: dropped
        WindowMessage m;
        m.message = GetLe32(buf);
        m.wParam = GetLe32(buf + 4);
        // The sender cast the signed value to unsigned, and this undoes it: 0xFFFFFFFF comes back
        // as -1.
        m.lParam = static_cast<std::int32_t>(GetLe32(buf + 8));
        return m;
    }
}

std::vector<WindowEntry> ListWindows()
{
    std::vector<WindowEntry> out;
    const fs::path dir = DirectoryFolder();
    if (dir.empty()) return out;
    // Names are gathered before any is handled, so no file is unlinked while the folder is still
    // being read.
    std::vector<std::string> stems;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d)) {
            const std::string name = e->d_name;
            const std::string suffix = kEntrySuffix;
            if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
                stems.push_back(name.substr(0, name.size() - suffix.size()));
        }
        ::closedir(d);
    }
    std::sort(stems.begin(), stems.end());
    for (const auto& stem : stems) {
        const fs::path entry = dir / (stem + kEntrySuffix);
        // O_NONBLOCK keeps the open from hanging should the name belong to a FIFO; the fstat below
        // then rejects it.
        UniqueFd fd(::open(entry.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
        if (!fd.Valid()) continue;
        struct stat st {};
        if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        // This open is separate from the one in Register, so windows of the calling process are
        // seen as locked and listed too.
        if (!detail::OthersHoldLock(fd.Get(), detail::kPresenceByte)) {
            // Its process is gone.
            ::unlink(entry.c_str());
            ::unlink((dir / (stem + kSocketSuffix)).c_str());
            continue;
        }
        std::string title = ReadTitle(fd.Get());
        // A live entry without a valid title is left out of the list, but its files stay.
        if (title.empty()) continue;
        out.push_back({stem, std::move(title)});
    }
    return out;
}

bool PostToWindow(const std::string& id, const WindowMessage& m)
{
    // The id becomes part of a path, so a slash could lead out of the folder.
    if (id.empty() || id.find('/') != std::string::npos) return false;
    const fs::path dir = DirectoryFolder();
    if (dir.empty()) return false;
    sockaddr_un addr {};
    if (!FillAddress(dir / (id + kSocketSuffix), addr)) return false;
    UniqueFd sock(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!sock.Valid()) return false;
    std::uint8_t buf[WINDOW_MESSAGE_SIZE];
    PutLe32(buf, m.message);
    PutLe32(buf + 4, m.wParam);
    PutLe32(buf + 8, static_cast<std::uint32_t>(m.lParam));
    for (;;) {
        // Needs no look at the entry: if the owner died and left its socket file behind, nothing
        // is bound to it and the send fails.
        const ssize_t n = ::sendto(sock.Get(), buf, sizeof buf, MSG_DONTWAIT | MSG_NOSIGNAL,
                                   reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
        // Means the datagram was queued at the receiver, not that it has been read.
        if (n == static_cast<ssize_t>(sizeof buf)) return true;
        if (n < 0 && errno == EINTR) continue;
        return false;
    }
}

bool PostToWindowTitled(std::string_view title, const WindowMessage& m)
{
    // Only the oldest match is tried; when sending to it fails, the result is false even if a
    // later window has the same title.
    for (const auto& w : ListWindows())
        if (w.title == title) return PostToWindow(w.id, m);
    return false;
}

bool PostToWindowTitleBegins(std::string_view prefix, const WindowMessage& m)
{
    // substr stops at the title's end, so a title shorter than the prefix simply compares unequal;
    // an empty prefix matches the oldest window.
    for (const auto& w : ListWindows())
        if (std::string_view(w.title).substr(0, prefix.size()) == prefix) return PostToWindow(w.id, m);
    return false;
}

} // namespace platform
