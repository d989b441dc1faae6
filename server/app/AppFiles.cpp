#include "server/app/AppFiles.h"

#include "platform/PathJoin.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

bool WriteAllFd(int fd, const char* p, std::size_t n)
{
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

void SyncFolder(const fs::path& folder)
{
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

bool ReplaceFileContent(const fs::path& target, std::string_view content)
{
    const fs::path folder = target.parent_path();
    std::string tmpl = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = WriteAllFd(fd, content.data(), content.size()) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok) ok = ::rename(tmpl.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(tmpl.c_str());
        return false;
    }
    SyncFolder(folder);
    return true;
}

bool KeepAside(const fs::path& path, fs::path* kept)
{
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (ec || size == 0) return true;
    const std::time_t now = std::time(nullptr);
    std::tm tm {};
    ::localtime_r(&now, &tm);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    const std::string base = path.string() + ".kept-" + stamp;
    for (int n = 0; n < 100; ++n) {
        const fs::path to = n == 0 ? fs::path(base) : fs::path(base + "-" + std::to_string(n));
        if (fs::exists(to, ec)) continue;
        if (!fs::copy_file(path, to, fs::copy_options::none, ec)) return false;
        if (kept) *kept = to;
        return true;
    }
    return false;
}

fs::path ResolveInFolder(std::string_view folder, std::string_view name)
{
    std::string n(name);
    for (char& c : n)
        if (c == '\\') c = '/';
    if (!n.empty() && n.front() == '/') return fs::path(n);
    return platform::JoinPath(folder, n);
}
