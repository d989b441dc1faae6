/*
 * Wraps read and write, either of which may move fewer bytes than asked, in loops that finish the
 * job or report failure. The reader limits size twice, before and during the read, because a file
 * can grow in between.
 */
#include "platform/detail/FileIo.h"

#include "platform/detail/UniqueFd.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::detail {

ReadStatus ReadSmallFile(const std::filesystem::path& path, std::size_t maxBytes, std::string& out,
                         bool followLinks)
{
    int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | (followLinks ? 0 : O_NOFOLLOW);
    UniqueFd fd(::open(path.c_str(), flags));
    if (!fd.Valid()) return errno == ENOENT ? ReadStatus::Missing : ReadStatus::Failed;
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return ReadStatus::Failed;
    // Turns away a file already too large before any memory is set aside for it.
    if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > maxBytes) return ReadStatus::Failed;

    out.clear();
    // One byte beyond the limit is allowed so that growth shows. With maxBytes 10000 the buffer
    // goes 4096, 8192, 10001, and filling the last is a failure.
    out.resize(std::min<std::size_t>(maxBytes + 1, 4096));
    std::size_t have = 0;
    for (;;) {
        if (have == out.size()) {
            if (out.size() > maxBytes) return ReadStatus::Failed;   // grew past the limit
            out.resize(std::min(out.size() * 2, maxBytes + 1));
        }
        ssize_t r = ::read(fd.Get(), out.data() + have, out.size() - have);
        if (r < 0) {
            if (errno == EINTR) continue;
            return ReadStatus::Failed;
        }
        if (r == 0) break;
        have += static_cast<std::size_t>(r);
    }
    if (have > maxBytes) return ReadStatus::Failed;
    out.resize(have);
    return ReadStatus::Ok;
}

bool WriteAll(int fd, const void* data, std::size_t n)
{
    auto p = static_cast<const char*>(data);
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // Without this a write that makes no progress would loop forever.
        if (w == 0) return false;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

} // namespace platform::detail
