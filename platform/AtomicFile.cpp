#include "platform/AtomicFile.h"

#include "platform/SaveSteps.h"
#include "platform/detail/FileIo.h"
#include "platform/detail/UniqueFd.h"

#include <cerrno>
#include <cstring>
#include <cstdio>
#include <ctime>
#include <dirent.h>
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
// A save's temporary file is ".<name>" + TEMP_MARK + six characters of mkostemp. The mark is
// ours alone, so that what a killed save left can be told from other programs' files.
constexpr std::string_view TEMP_MARK = ".pelox-save-";
constexpr std::size_t TEMP_SUFFIX = 6;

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

std::string TemporaryPrefix(const fs::path& target)
{
    return "." + target.filename().string() + std::string(TEMP_MARK);
}

// Whether `name` is a save's temporary file: of `target` when given, else of any target.
bool IsTemporaryName(std::string_view name, const std::string* prefix)
{
    if (prefix) return name.size() == prefix->size() + TEMP_SUFFIX && name.starts_with(*prefix);
    const std::size_t mark = name.rfind(TEMP_MARK);
    return name.size() > 1 && name[0] == '.' && mark != std::string_view::npos && mark > 1 &&
           name.size() == mark + TEMP_MARK.size() + TEMP_SUFFIX;
}

// Removes the temporary files in `folder` that no live writer holds: every writer keeps an
// exclusive flock on its temporary file until it is renamed, and a dead one holds none.
int RemoveTemporaries(const fs::path& folder, const std::string* prefix)
{
    UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.Valid()) return 0;
    DIR* d = ::fdopendir(dir.Get());
    if (!d) return 0;
    const int dfd = dir.Release();   // closedir closes it
    int removed = 0;
    while (const dirent* e = ::readdir(d)) {
        if (!IsTemporaryName(e->d_name, prefix)) continue;
        UniqueFd fd(::openat(dfd, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
        struct stat st {};
        if (!fd.Valid() || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) continue;   // a save in progress
        if (::unlinkat(dfd, e->d_name, 0) == 0) ++removed;
    }
    ::closedir(d);
    return removed;
}

// A new temporary file for `target`, flocked; what killed saves of it left is removed first.
int CreateTemporary(const fs::path& target, std::string& tmp)
{
    const fs::path folder = FolderOf(target);
    const std::string prefix = TemporaryPrefix(target);
    RemoveTemporaries(folder, &prefix);
    tmp = (folder / (prefix + std::string(TEMP_SUFFIX, 'X'))).string();
    UniqueFd fd(::mkostemp(tmp.data(), O_CLOEXEC));   // created 0600, read-write
    if (!fd.Valid()) return -1;
    if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
        ::unlink(tmp.c_str());
        return -1;
    }
    return fd.Release();
}

} // namespace

int RemoveLeftoverTemporaries(const fs::path& folder)
{
    return RemoveTemporaries(folder, nullptr);
}

namespace {

// The new file's descriptor when `keepLocked`, else it is closed (0); -1 on failure.
int Replace(const fs::path& target, std::string_view content, unsigned mode, bool keepLocked)
{
    const fs::path folder = FolderOf(target);
    std::string tmp;
    UniqueFd fd(CreateTemporary(target, tmp));   // flocked, which the new file keeps
    if (!fd.Valid()) return -1;
    ReachSaveStep(SaveStep::Created, target);
    const bool ok = detail::WriteAll(fd.Get(), content.data(), content.size()) &&
                    ::fchmod(fd.Get(), static_cast<mode_t>(mode)) == 0 && ::fsync(fd.Get()) == 0;
    if (ok) ReachSaveStep(SaveStep::Written, target);
    // Still locked while it is renamed, so no other save takes it for a leftover.
    if (!ok || ::rename(tmp.c_str(), target.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return -1;
    }
    ReachSaveStep(SaveStep::InPlace, target);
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

bool CreateFileAtomically(const fs::path& target, std::string_view content, unsigned mode)
{
    std::string tmp;
    const UniqueFd fd(CreateTemporary(target, tmp));
    if (!fd.Valid()) return false;
    ReachSaveStep(SaveStep::Created, target);
    bool ok = detail::WriteAll(fd.Get(), content.data(), content.size()) &&
              ::fchmod(fd.Get(), static_cast<mode_t>(mode)) == 0 && ::fsync(fd.Get()) == 0;
    if (ok) {
        ReachSaveStep(SaveStep::Written, target);
        // link(2) never replaces an existing name; where a file system has no hard links,
        // the rename that refuses to replace does the same.
        ok = ::link(tmp.c_str(), target.c_str()) == 0;
        if (!ok && (errno == EPERM || errno == EOPNOTSUPP))
            ok = ::renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0;
    }
    const int error = errno;
    ::unlink(tmp.c_str());
    if (!ok) {
        errno = error;
        return false;
    }
    ReachSaveStep(SaveStep::InPlace, target);
    SyncFolder(FolderOf(target));
    return true;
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
    fd_ = CreateTemporary(target, tmp_);
    if (fd_ < 0) {
        error_ = std::strerror(errno);
        tmp_.clear();
        return false;
    }
    if (::fchmod(fd_, static_cast<mode_t>(mode)) != 0) return Fail();
    ReachSaveStep(SaveStep::Created, target_);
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
    ReachSaveStep(SaveStep::Written, target_);
    const UniqueFd fd(std::exchange(fd_, -1));   // locked while it is renamed, closed after
    if (::rename(tmp_.c_str(), target_.c_str()) != 0) {
        error_ = std::strerror(errno);
        ::unlink(tmp_.c_str());
        tmp_.clear();
        return false;
    }
    tmp_.clear();
    ReachSaveStep(SaveStep::InPlace, target_);
    SyncFolder(FolderOf(target_));
    return true;
}

void AtomicFileWriter::Abandon()
{
    if (!tmp_.empty()) ::unlink(tmp_.c_str());   // before the close drops its lock
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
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
