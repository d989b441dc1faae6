/*
 * Shares a file's bytes between processes under a name. CreateUnpublished sizes and maps the file,
 * and Publish then takes the name's lock file and records the absolute path, so the creator can
 * fill the data before others find it. Open goes the other way: it checks that the lock is held
 * elsewhere, reads the path from the record and maps the same file.
 */
#include "platform/FileMapping.h"

#include "platform/AtomicFile.h"
#include "platform/detail/FileIo.h"
#include "platform/detail/ObjectFile.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// The name record holds one absolute path; anything longer is not one of ours.
constexpr std::size_t kMaxRecordBytes = PATH_MAX;
constexpr std::string_view kRecordSuffix = ".map";

std::uint8_t* MapShared(int fd, std::size_t size)
{
    // MAP_SHARED makes stores visible to the other processes that map the file and carries them
    // into it.
    void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    return p == MAP_FAILED ? nullptr : static_cast<std::uint8_t*>(p);
}

// The backing file's path from the name record, when it is a sane absolute path.
std::string ReadRecord(std::string_view name)
{
    const auto path = detail::ObjectPath(name, kRecordSuffix);
    std::string text;
    if (path.empty() || detail::ReadSmallFile(path, kMaxRecordBytes, text, false) != detail::ReadStatus::Ok) return {};
    // An embedded NUL would cut the path short when it is passed to open as a C string.
    if (text.empty() || text.front() != '/' || text.find('\0') != std::string::npos ||
        text.find('\n') != std::string::npos)
        return {};
    return text;
}

} // namespace

// When Publish fails the mapping is dropped, but the file stays on disk at its new size.
std::unique_ptr<FileMapping> FileMapping::Create(std::string_view name, const std::filesystem::path& file,
                                                 std::size_t size, long long* previousSize)
{
    auto m = CreateUnpublished(name, file, size, previousSize);
    if (!m || !m->Publish()) return nullptr;
    return m;
}

std::unique_ptr<FileMapping> FileMapping::CreateUnpublished(std::string_view name, const std::filesystem::path& file,
                                                            std::size_t size, long long* previousSize)
{
    if (size == 0 || file.empty() || detail::ObjectPath(name).empty()) return nullptr;

    long long before = -1;
    // O_EXCL tells a new file from an existing one: before stays -1 for a new file and otherwise
    // becomes the old size.
    detail::UniqueFd fd(::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600));
    if (!fd.Valid() && errno == EEXIST) {
        fd.Reset(::open(file.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY));
        struct stat st {};
        if (!fd.Valid() || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
        before = st.st_size;
    }
    if (!fd.Valid()) return nullptr;
    // The blocks are allocated now, so that a full disk fails here and not as SIGBUS later.
    if (before != static_cast<long long>(size) && ::ftruncate(fd.Get(), static_cast<off_t>(size)) != 0) return nullptr;
    // Runs even when the size already matches, since an existing file may have holes. With 4096
    // bytes on disk and a size of 8192, the first 4096 bytes are kept and the rest read as zero.
    if (::posix_fallocate(fd.Get(), 0, static_cast<off_t>(size)) != 0) return nullptr;

    std::error_code ec;
    // Resolved only now because canonical needs an existing file; the path must be absolute since
    // an opener may have another working directory.
    const auto absolute = std::filesystem::canonical(file, ec);
    if (ec) return nullptr;

    std::uint8_t* data = MapShared(fd.Get(), size);
    if (!data) return nullptr;
    std::unique_ptr<FileMapping> m(new FileMapping());
    m->name_ = std::string(name);
    m->absolutePath_ = absolute.string();
    m->data_ = data;
    m->size_ = size;
    m->fileFd_ = std::move(fd);
    if (previousSize) *previousSize = before;
    return m;
}

bool FileMapping::Publish()
{
    // A mapping that already holds its lock, including one from Open, has nothing left to publish.
    if (lockFd_.Valid()) return true;
    if (name_.empty()) return false;
    auto lock = detail::OpenObjectFile(name_, true);
    if (!lock.Valid() || !ReplaceFileAtomically(detail::ObjectPath(name_, kRecordSuffix), absolutePath_)) return false;
    // Stored only after the record is written, so a failed call leaves the object unpublished and
    // Publish can be tried again.
    lockFd_ = std::move(lock);
    return true;
}

std::unique_ptr<FileMapping> FileMapping::Open(std::string_view name, std::size_t size)
{
    if (size == 0) return nullptr;
    auto lock = detail::OpenObjectFile(name, false);
    // The record can outlive its creator, so its presence alone does not count; another holder of
    // the lock is required.
    if (!lock.Valid() || !detail::OthersHoldLock(lock.Get(), detail::kPresenceByte)) return nullptr;
    const std::string file = ReadRecord(name);
    if (file.empty()) return nullptr;
    detail::UniqueFd fd(::open(file.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY));
    struct stat st {};
    // Touching mapped pages beyond the file's end raises SIGBUS, so a shorter file is refused; a
    // longer one is accepted and mapped only up to size.
    if (!fd.Valid() || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_size < static_cast<off_t>(size))
        return nullptr;
    std::uint8_t* data = MapShared(fd.Get(), size);
    if (!data) return nullptr;
    std::unique_ptr<FileMapping> m(new FileMapping());
    m->data_ = data;
    m->size_ = size;
    m->fileFd_ = std::move(fd);
    m->lockFd_ = std::move(lock);
    return m;
}

FileMapping::~FileMapping()
{
    if (data_) ::munmap(data_, size_);
}

// MS_SYNC waits until the changed pages are written; unmapping alone gives no such wait.
bool FileMapping::Flush() { return data_ && ::msync(data_, size_, MS_SYNC) == 0; }

} // namespace platform
