/*
 * Rewrites files by building a complete temporary file next to the target and renaming it over the
 * target. Replace does this in one go for the two ReplaceFileAtomically functions, while
 * AtomicFileWriter spreads the same steps over Open, Write and Commit, with fd_ and tmp_ marking
 * what is still unfinished. Data is fsync'd before the rename, and the folder after it.
 * KeepFileAside works the other way round: it leaves the source in place and copies it to a fresh
 * dated name.
 */
#include "platform/AtomicFile.h"

#include "platform/detail/FileIo.h"
#include "platform/detail/UniqueFd.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform {

namespace fs = std::filesystem;
using detail::UniqueFd;

namespace {

constexpr int KEEP_ASIDE_NAMES = 100;
constexpr std::size_t COPY_CHUNK = 64 * 1024;

fs::path FolderOf(const fs::path& file)
{
    fs::path folder = file.parent_path();
    // A bare name such as "a.cfg" has an empty parent, and opening "" would fail, so "." stands
    // for the current folder.
    return folder.empty() ? fs::path(".") : folder;
}

void SyncFolder(const fs::path& folder)
{
    UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Valid()) (void)::fsync(dir.Get());   // the rename is done; a failed sync changes nothing
}

// Copies from the current offset to end of file: 150000 bytes can go as 65536, 65536 and 18928,
// and the following read of 0 ends the loop.
bool CopyAll(int from, int to)
{
    char buf[COPY_CHUNK];
    for (;;) {
        const ssize_t n = ::read(from, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        if (!detail::WriteAll(to, buf, static_cast<std::size_t>(n))) return false;
    }
}

} // namespace

namespace {

// The new file's descriptor when `keepLocked`, else it is closed (0); -1 on failure.
int Replace(const fs::path& target, std::string_view content, unsigned mode, bool keepLocked)
{
    const fs::path folder = FolderOf(target);
    // The temporary file must share the target's folder, because rename cannot cross file systems:
    // "/d/a.cfg" gives "/d/.a.cfg." plus six generated characters.
    std::string tmp = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    UniqueFd fd(::mkostemp(tmp.data(), O_CLOEXEC));   // created 0600, read-write
    if (!fd.Valid()) return -1;
    // fsync comes last so that content and mode both reach the disk before the new name does.
    bool ok = (!keepLocked || ::flock(fd.Get(), LOCK_EX | LOCK_NB) == 0) &&
              detail::WriteAll(fd.Get(), content.data(), content.size()) &&
              ::fchmod(fd.Get(), static_cast<mode_t>(mode)) == 0 && ::fsync(fd.Get()) == 0;
    // close stands first in the expression so that it runs even when an earlier step failed.
    if (!keepLocked) ok = ::close(fd.Release()) == 0 && ok;
    if (!ok || ::rename(tmp.c_str(), target.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return -1;
    }
    SyncFolder(folder);
    return keepLocked ? fd.Release() : 0;
}

} // namespace

bool ReplaceFileAtomically(const fs::path& target, std::string_view content, unsigned mode)
{
    return Replace(target, content, mode, false) == 0;
}

int ReplaceFileAtomicallyLocked(const fs::path& target, std::string_view content, unsigned mode)
{
    return Replace(target, content, mode, true);
}

bool KeepFileAside(const fs::path& path, fs::path* kept)
{
    UniqueFd from(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (!from.Valid()) return errno == ENOENT;
    struct stat st {};
    if (::fstat(from.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (st.st_size == 0) return true;

    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&now, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    const std::string base = path.filename().string() + ".kept-" + stamp;
    // Tries the plain name, then "-1" to "-99". O_EXCL keeps an earlier copy from being
    // overwritten, and any error but EEXIST ends the search.
    for (int n = 0; n < KEEP_ASIDE_NAMES; ++n) {
        const fs::path name = path.parent_path() / (n == 0 ? base : base + "-" + std::to_string(n));
        UniqueFd to(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (!to.Valid()) {
            if (errno == EEXIST) continue;
            return false;
        }
        // Each outcome from here returns, so the source offset never has to be rewound for another
        // name.
        if (!CopyAll(from.Get(), to.Get()) || ::fsync(to.Get()) != 0) {
            ::unlink(name.c_str());
            return false;
        }
        if (kept) *kept = name;
        return true;
    }
    return false;
}

AtomicFileWriter::~AtomicFileWriter()
{
    Abandon();
}

bool AtomicFileWriter::Open(const fs::path& target, unsigned mode)
{
    Abandon();
    error_.clear();
    target_ = target;
    tmp_ = (FolderOf(target) / ("." + target.filename().string() + ".XXXXXX")).string();
    fd_ = ::mkostemp(tmp_.data(), O_CLOEXEC);   // created 0600
    if (fd_ < 0) {
        error_ = std::strerror(errno);
        // No file was created, so Abandon must find no name to unlink.
        tmp_.clear();
        return false;
    }
    if (::fchmod(fd_, static_cast<mode_t>(mode)) != 0) return Fail();
    return true;
}

bool AtomicFileWriter::Write(const void* data, std::size_t len)
{
    if (fd_ < 0) return false;
    if (!detail::WriteAll(fd_, data, len)) return Fail();
    return true;
}

bool AtomicFileWriter::Commit()
{
    if (fd_ < 0) return false;
    if (::fsync(fd_) != 0) return Fail();
    // fd_ is given up before close, so a later Abandon cannot close the same number twice.
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0 || ::rename(tmp_.c_str(), target_.c_str()) != 0) {
        // errno is read before unlink can change it.
        error_ = std::strerror(errno);
        ::unlink(tmp_.c_str());
        tmp_.clear();
        return false;
    }
    // The temporary name no longer exists after the rename; clearing it keeps the destructor from
    // unlinking that path.
    tmp_.clear();
    SyncFolder(FolderOf(target_));
    return true;
}

void AtomicFileWriter::Abandon()
{
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
    if (!tmp_.empty()) ::unlink(tmp_.c_str());
    tmp_.clear();
}

bool AtomicFileWriter::Fail()
{
    // Must precede Abandon, whose close and unlink may change errno.
    if (error_.empty()) error_ = std::strerror(errno);
    Abandon();
    return false;
}

} // namespace platform
