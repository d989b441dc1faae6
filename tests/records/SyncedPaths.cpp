// Records which files and folders the code under test fsync's: this program's own fsync
// stands in front of the C library's, notes the path behind the descriptor and passes on.

#include "tests/records/SyncedPaths.h"

#include <dlfcn.h>
#include <mutex>
#include <string>
#include <unistd.h>

namespace {

std::mutex g_mutex;
std::vector<std::filesystem::path> g_synced;

} // namespace

namespace recordstest {

std::vector<std::filesystem::path> SyncedPaths()
{
    std::lock_guard lock(g_mutex);
    return g_synced;
}

void ClearSyncedPaths()
{
    std::lock_guard lock(g_mutex);
    g_synced.clear();
}

} // namespace recordstest

extern "C" int fsync(int fd)
{
    using Fsync = int (*)(int);
    static const auto real = reinterpret_cast<Fsync>(::dlsym(RTLD_NEXT, "fsync"));
    std::error_code ec;
    const auto path = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
    if (!ec) {
        std::lock_guard lock(g_mutex);
        g_synced.push_back(path);
    }
    return real ? real(fd) : -1;
}
