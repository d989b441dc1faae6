// The workbook files: reading either form, creating, ensuring a sheet, appending a row.
// Every writer holds an exclusive flock on the workbook itself, and checks after locking that
// the file it locked is still the one at the path (a rewrite renames a new file over it).

#include "platform/workbook/Workbook.h"
#include "platform/AtomicFile.h"
#include "platform/detail/UniqueFd.h"
#include "platform/workbook/detail/WorkbookFormat.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace platform {

namespace {

using detail::UniqueFd;

constexpr std::chrono::milliseconds LOCK_RETRY_WAIT{2};
// Attempts to lock the file at the path while other writers replace it.
constexpr int OPEN_ATTEMPTS = 8;
constexpr mode_t WORKBOOK_MODE = 0644;

enum class OpenResult { Ok, Missing, Failed };

bool LockWithin(int fd, int op)
{
    const auto end = std::chrono::steady_clock::now() + WORKBOOK_LOCK_TIMEOUT;
    for (;;) {
        if (::flock(fd, op | LOCK_NB) == 0) return true;
        if (errno != EWOULDBLOCK && errno != EINTR) return false;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(LOCK_RETRY_WAIT);
    }
}

// Opens and locks the file now at `path`.
OpenResult OpenLocked(const fs::path& path, int flags, int lockOp, UniqueFd& out)
{
    for (int attempt = 0; attempt < OPEN_ATTEMPTS; ++attempt) {
        UniqueFd fd(::open(path.c_str(), flags | O_CLOEXEC));
        if (!fd.Valid()) return errno == ENOENT ? OpenResult::Missing : OpenResult::Failed;
        if (!LockWithin(fd.Get(), lockOp)) return OpenResult::Failed;
        struct stat mine {}, now {};
        if (::fstat(fd.Get(), &mine) != 0 || !S_ISREG(mine.st_mode)) return OpenResult::Failed;
        if (::stat(path.c_str(), &now) == 0 && now.st_dev == mine.st_dev && now.st_ino == mine.st_ino) {
            out = std::move(fd);
            return OpenResult::Ok;
        }
    }
    return OpenResult::Failed;
}

bool ReadAllFd(int fd, std::string& out)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_size < 0 || static_cast<std::size_t>(st.st_size) > WORKBOOK_MAX_BYTES)
        return false;
    out.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = ::pread(fd, out.data() + done, out.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    out.resize(done);
    return true;
}

bool WriteAllAt(int fd, std::string_view data, off_t at)
{
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::pwrite(fd, data.data() + done, data.size() - done, at + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// A new file beside `path` holding `content`, synced; its path, or empty on failure.
fs::path WriteTemp(const fs::path& path, std::string_view content)
{
    fs::path folder = path.parent_path();
    if (folder.empty()) folder = ".";
    std::string tmp = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
    UniqueFd fd(::mkostemp(tmp.data(), O_CLOEXEC));
    if (!fd.Valid()) return {};
    bool ok = ::fchmod(fd.Get(), WORKBOOK_MODE) == 0 && WriteAllAt(fd.Get(), content, 0) && ::fsync(fd.Get()) == 0;
    ok = ::close(fd.Release()) == 0 && ok;
    if (!ok) {
        ::unlink(tmp.c_str());
        return {};
    }
    return tmp;
}

void SyncFolder(const fs::path& path)
{
    fs::path folder = path.parent_path();
    if (folder.empty()) folder = ".";
    UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Valid()) ::fsync(dir.Get());
}

enum class CreateResult { Created, Exists, Failed };

// Puts a complete file at `path` only when none is there.
CreateResult CreateExclusive(const fs::path& path, std::string_view content)
{
    const fs::path tmp = WriteTemp(path, content);
    if (tmp.empty()) return CreateResult::Failed;
    CreateResult result = CreateResult::Created;
    if (::link(tmp.c_str(), path.c_str()) != 0) {
        if (errno == EEXIST) {
            result = CreateResult::Exists;
        } else {
            // A file system without hard links: create in place.
            UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, WORKBOOK_MODE));
            if (!fd.Valid()) result = errno == EEXIST ? CreateResult::Exists : CreateResult::Failed;
            else if (!WriteAllAt(fd.Get(), content, 0)) {
                ::unlink(path.c_str());
                result = CreateResult::Failed;
            }
        }
    }
    ::unlink(tmp.c_str());
    if (result == CreateResult::Created) SyncFolder(path);
    return result;
}

// Replaces the file at `path` (whose lock the caller holds) by one holding `content`.
bool ReplaceContent(const fs::path& path, std::string_view content)
{
    return ReplaceFileAtomically(path, content, WORKBOOK_MODE);
}

enum class Form { Xml, Biff, Neither };

Form FormOf(std::string_view bytes)
{
    if (detail::HasBiffSignature(bytes)) return Form::Biff;
    std::string_view s = bytes;
    if (s.substr(0, 3) == "\xEF\xBB\xBF") s.remove_prefix(3);
    const auto first = s.find_first_not_of(" \t\r\n");
    return first != std::string_view::npos && s[first] == '<' ? Form::Xml : Form::Neither;
}

WorkbookStatus ParseAny(const fs::path& path, const std::string& bytes, std::vector<WorkbookSheet>& sheets)
{
    switch (FormOf(bytes)) {
    case Form::Xml: return detail::ParseWorkbookXml(bytes, sheets);
    case Form::Biff: return detail::ReadBiffWorkbook(path, sheets);
    default: return WorkbookStatus::NotAWorkbook;
    }
}

bool ReadAt(int fd, std::string& out, off_t at)
{
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = ::pread(fd, out.data() + done, out.size() - done, at + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// A file of this layer whose first sheet is `fresh` with its header row, and whose last sheet
// is that sheet too (its tail names it): the file holds it, whatever its size. Reads the head
// up to the header row and the tail, nothing between.
bool HoldsOnlySheetOf(int fd, const WorkbookSheet& fresh)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_size < 0) return false;
    const auto size = static_cast<std::size_t>(st.st_size);
    const std::string tail = detail::WorkbookTail(fresh.name);
    std::string head = detail::SerializeWorkbook({fresh});
    head.resize(head.size() - tail.size());
    if (size < head.size() + tail.size()) return false;
    std::string foundHead(head.size(), '\0'), foundTail(tail.size(), '\0');
    return ReadAt(fd, foundHead, 0) && foundHead == head &&
           ReadAt(fd, foundTail, static_cast<off_t>(size - tail.size())) && foundTail == tail;
}

std::vector<WorkbookSheet>::iterator FindSheet(std::vector<WorkbookSheet>& sheets, std::string_view name)
{
    for (auto it = sheets.begin(); it != sheets.end(); ++it)
        if (detail::SameName(it->name, name)) return it;
    return sheets.end();
}

} // namespace

WorkbookStatus ReadWorkbook(const fs::path& path, std::vector<WorkbookSheet>& sheets)
{
    UniqueFd fd;
    switch (OpenLocked(path, O_RDONLY, LOCK_SH, fd)) {
    case OpenResult::Missing: return WorkbookStatus::Missing;
    case OpenResult::Failed: return WorkbookStatus::Failed;
    case OpenResult::Ok: break;
    }
    std::string bytes;
    if (!ReadAllFd(fd.Get(), bytes)) return WorkbookStatus::Failed;
    return ParseAny(path, bytes, sheets);
}

WorkbookStatus ReadWorkbookSheet(const fs::path& path, std::string_view sheet, WorkbookSheet& out)
{
    std::vector<WorkbookSheet> sheets;
    const WorkbookStatus st = ReadWorkbook(path, sheets);
    if (st != WorkbookStatus::Ok) return st;
    auto it = FindSheet(sheets, sheet);
    if (it == sheets.end()) return WorkbookStatus::NoSheet;
    out = std::move(*it);
    return WorkbookStatus::Ok;
}

bool CreateWorkbook(const fs::path& path, const WorkbookSheet& sheet)
{
    if (!IsValidSheetName(sheet.name)) return false;
    return CreateExclusive(path, detail::SerializeWorkbook({sheet})) == CreateResult::Created;
}

WorkbookEnsure EnsureWorkbookSheet(const fs::path& path, std::string_view sheet,
                                   const std::vector<std::string>& columns, fs::path* keptAside)
{
    if (!IsValidSheetName(sheet)) return WorkbookEnsure::Failed;
    const WorkbookSheet fresh{std::string(sheet), columns, {}};
    for (int attempt = 0; attempt < OPEN_ATTEMPTS; ++attempt) {
        UniqueFd fd;
        const OpenResult opened = OpenLocked(path, O_RDWR, LOCK_EX, fd);
        if (opened == OpenResult::Failed) return WorkbookEnsure::Failed;
        if (opened == OpenResult::Missing) {
            const CreateResult r = CreateExclusive(path, detail::SerializeWorkbook({fresh}));
            if (r == CreateResult::Exists) continue;   // made meanwhile: look at it
            return r == CreateResult::Created ? WorkbookEnsure::Created : WorkbookEnsure::Failed;
        }
        // The usual case, a log this layer made: its rows are not read, so its size does not
        // matter.
        if (HoldsOnlySheetOf(fd.Get(), fresh)) return WorkbookEnsure::Present;
        std::string bytes;
        if (!ReadAllFd(fd.Get(), bytes)) return WorkbookEnsure::Failed;
        std::vector<WorkbookSheet> sheets;
        const Form form = FormOf(bytes);
        const WorkbookStatus st = ParseAny(path, bytes, sheets);
        if (st == WorkbookStatus::Failed) return WorkbookEnsure::Failed;
        const bool workbook = st == WorkbookStatus::Ok;
        const bool hasSheet = workbook && FindSheet(sheets, sheet) != sheets.end();
        if (hasSheet && form == Form::Xml) return WorkbookEnsure::Present;

        if (!workbook) sheets.clear();
        if (!hasSheet) sheets.push_back(fresh);
        if (!KeepFileAside(path, keptAside) || !ReplaceContent(path, detail::SerializeWorkbook(sheets)))
            return WorkbookEnsure::Failed;
        if (!workbook) return WorkbookEnsure::Replaced;
        return form == Form::Biff ? WorkbookEnsure::Converted : WorkbookEnsure::SheetAdded;
    }
    return WorkbookEnsure::Failed;
}

bool AppendWorkbookRow(const fs::path& path, std::string_view sheet, const std::vector<WorkbookCell>& cells)
{
    UniqueFd fd;
    if (OpenLocked(path, O_RDWR, LOCK_EX, fd) != OpenResult::Ok) return false;
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0) return false;
    const auto size = static_cast<std::size_t>(st.st_size);
    const std::string tail = detail::WorkbookTail(sheet);

    std::string found(tail.size(), '\0');
    if (size >= tail.size()) {
        const off_t at = static_cast<off_t>(size - tail.size());
        const ssize_t n = ::pread(fd.Get(), found.data(), found.size(), at);
        if (n == static_cast<ssize_t>(found.size()) && detail::IsWorkbookTail(found, sheet)) {
            // The row and the same tail over the old tail, in one write; undone when short.
            const std::string data = detail::WorkbookRowXml(cells) + found;
            const ssize_t w = ::pwrite(fd.Get(), data.data(), data.size(), at);
            if (w == static_cast<ssize_t>(data.size())) return true;
            if (::ftruncate(fd.Get(), static_cast<off_t>(size)) == 0) WriteAllAt(fd.Get(), found, at);
            return false;
        }
    }

    // Not this sheet's tail: a workbook saved by another program, or the sheet is not the last.
    std::string bytes;
    std::vector<WorkbookSheet> sheets;
    if (!ReadAllFd(fd.Get(), bytes) || FormOf(bytes) != Form::Xml ||
        detail::ParseWorkbookXml(bytes, sheets) != WorkbookStatus::Ok)
        return false;
    auto it = FindSheet(sheets, sheet);
    if (it == sheets.end()) return false;
    WorkbookSheet target = std::move(*it);
    sheets.erase(it);
    target.rows.push_back(cells);
    sheets.push_back(std::move(target));
    return KeepFileAside(path, nullptr) && ReplaceContent(path, detail::SerializeWorkbook(sheets));
}

} // namespace platform
