#include "server/settings/MessageImport.h"

#include "records/MessageFile.h"
#include "server/engine/EventStore.h"
#include "server/settings/SettingsStrings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <utility>

std::optional<std::string> DailyMessageName(const std::filesystem::path& chosen)
{
    const std::string name = chosen.filename().string();
    // Eight digits and a four-character extension. Checked first, so begin() + 8 and substr(8)
    // below stay inside the name.
    if (name.size() != 12) return std::nullopt;
    // Digits only, no calendar check: "99999999.msg" passes too.
    if (!std::all_of(name.begin(), name.begin() + 8, [](unsigned char c) { return std::isdigit(c) != 0; }))
        return std::nullopt;
    std::string ext = name.substr(8);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (ext != ".msg") return std::nullopt;
    // "20240131.MSG" becomes "20240131.msg".
    return name.substr(0, 8) + ext;
}

std::optional<MessageImportJob> MessageImportJob::Open(const std::filesystem::path& source,
                                                       std::filesystem::path destination)
{
    const int fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    // Asks the open descriptor, not the path, so the file checked is the file read. Only a regular
    // file has a size that can be divided into records.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    // A tail of fewer than 100 bytes is no record.
    const auto count = static_cast<std::size_t>(st.st_size) / MESSAGE_RECORD_SIZE;
    // The job owns fd from here on. 250 bytes count as 2 records.
    return MessageImportJob(fd, count, std::move(destination));
}

bool MessageImportJob::ReadsItsDestination() const
{
    struct stat src {}, dst {};
    return ::fstat(fd_, &src) == 0 && ::stat(destination_.c_str(), &dst) == 0 && src.st_dev == dst.st_dev &&
           src.st_ino == dst.st_ino;
}

// -1 marks the moved-from job as owning nothing, so its destructor does not close the descriptor a
// second time.
MessageImportJob::MessageImportJob(MessageImportJob&& o) noexcept
    : fd_(std::exchange(o.fd_, -1)), count_(o.count_), destination_(std::move(o.destination_))
{
}

MessageImportJob& MessageImportJob::operator=(MessageImportJob&& o) noexcept
{
    if (this != &o) {
        // Without this the descriptor held so far would leak.
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(o.fd_, -1);
        count_ = o.count_;
        destination_ = std::move(o.destination_);
    }
    return *this;
}

MessageImportJob::~MessageImportJob()
{
    if (fd_ >= 0) ::close(fd_);
}

namespace {

// Record i of the source, read where it lies (unbuffered: the records counted at the start,
// even when the file is the destination and grows meanwhile).
bool ReadRecord(int fd, std::size_t i, MessageRecord& r)
{
    std::size_t got = 0;
    while (got < MESSAGE_RECORD_SIZE) {
        // Absolute offsets leave the file position out of it, and a short read goes on where it
        // ended: record 2 with 40 bytes got continues at byte 240.
        const ssize_t n = ::pread(fd, r.bytes.data() + got, MESSAGE_RECORD_SIZE - got,
                                  static_cast<off_t>(i * MESSAGE_RECORD_SIZE + got));
        if (n < 0 && errno == EINTR) continue;
        // 0 is the end of the file, met when it has shrunk since the count was taken.
        if (n <= 0) return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

ImportResult MessageImportJob::Run(AppEngine& engine, ImportProgress& progress)
{
    ImportResult result;
    result.count = count_;
    for (std::size_t i = 0; i < count_; ++i) {
        // Looked at only between records, so a stop never leaves a record appended but not
        // applied.
        if (progress.stop.load()) {
            result.end = ImportEnd::Stopped;
            return result;
        }
        MessageRecord r;
        if (!ReadRecord(fd_, i, r)) {
            result.end = ImportEnd::ReadFailed;
            return result;
        }
        // Applied only once it is in the message file.
        if (!AppendMessageRecord(destination_, r, EVENT_FILE_OPEN, false)) {
            result.end = ImportEnd::AppendFailed;
            return result;
        }
        engine.UpdateDutyFile(r);
        // Set after both steps: a failure at i = 5 reports 5 records done.
        result.done = i + 1;
        progress.done.store(result.done);
    }
    return result;
}

void OnImportMessageFile(AppEngine& engine, DialogHost& host, ProgressRunner& runner,
                         const std::filesystem::path& dataFolder)
{
    const std::string chosen = host.OpenFileName(IMPORT_FILE_FILTER);
    if (chosen.empty()) return;
    const std::optional<std::string> name = DailyMessageName(chosen);
    if (!name) {
        host.ShowMessage(IDS_IMPORT_NAME_REFUSED, {chosen});
        return;
    }
    std::optional<MessageImportJob> job = MessageImportJob::Open(chosen, dataFolder / *name);
    if (!job) {
        host.ShowMessage(IDS_CANNOT_READ_FILE, {chosen});
        return;
    }
    if (job->ReadsItsDestination()) {
        host.ShowMessage(IDS_IMPORT_SAME_FILE, {chosen});
        return;
    }
    if (!engine.PauseLinkThread(PLAN_PAUSE_WAIT)) {
        engine.ResumeLinkThread();
        host.ShowMessage(IDS_PLAN_NOT_PAUSED);
        return;
    }
    ImportResult result;
    runner.Run(job->Count(), [&](ImportProgress& progress) { result = job->Run(engine, progress); });
    engine.ResumeLinkThread();
    if (result.end == ImportEnd::ReadFailed || result.end == ImportEnd::AppendFailed)
        host.ShowMessage(IDS_IMPORT_STOPPED, {std::to_string(result.done), std::to_string(result.count)});
    else if (result.end == ImportEnd::Done)
        host.ShowMessage(IDS_IMPORT_DONE, {std::to_string(result.done), (dataFolder / *name).string()});
}
