/*
 * Maps object names to files in the runtime folder and keeps their state as locks on single bytes.
 * OpenObjectFile hands out a descriptor only once it holds the shared presence lock, which
 * OthersHoldLock can then detect from another open.
 */
#include "platform/detail/ObjectFile.h"

#include "platform/NamedObject.h"
#include "platform/RuntimeDir.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>

namespace platform::detail {

namespace {

struct flock OneByte(off_t byte, short type)
{
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = byte;
    fl.l_len = 1;
    fl.l_pid = 0;   // required for OFD locks
    return fl;
}

} // namespace

std::filesystem::path ObjectPath(std::string_view name, std::string_view suffix)
{
    if (!IsValidObjectName(name)) return {};
    auto dir = RuntimeDir();
    if (dir.empty()) return {};
    return dir / (std::string(name) + std::string(suffix));
}

UniqueFd OpenObjectFile(std::string_view name, bool create)
{
    const auto path = ObjectPath(name);
    if (path.empty()) return {};
    // Open for both reading and writing, so that one descriptor can carry read locks as well as
    // write locks.
    const int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | (create ? O_CREAT : 0);
    UniqueFd fd(::open(path.c_str(), flags, 0600));
    if (!fd.Valid()) return {};
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    if (!SetByteLock(fd.Get(), kPresenceByte, F_RDLCK)) return {};
    return fd;
}

bool OthersHoldLock(int fd, off_t byte)
{
    // Asks about a write lock because that conflicts with shared and exclusive locks alike; the
    // kernel sets l_type to F_UNLCK when nothing is in the way.
    struct flock fl = OneByte(byte, F_WRLCK);
    if (::fcntl(fd, F_OFD_GETLK, &fl) != 0) return false;
    return fl.l_type != F_UNLCK;
}

bool SetByteLock(int fd, off_t byte, short type)
{
    struct flock fl = OneByte(byte, type);
    while (::fcntl(fd, F_OFD_SETLK, &fl) != 0) {
        // Only an interruption is retried; a conflicting lock fails at once.
        if (errno != EINTR) return false;
    }
    return true;
}

} // namespace platform::detail
