#pragma once
// The message-file import (ID_IMPORT_MESSAGE_FILE): a daily message file from elsewhere is
// appended, record by record and unchanged, to the file of the same name in the data folder,
// and each record is applied to the attendance files through the engine's event store.
//
// Only daily names are taken ("YYYYMMDD.msg", the extension in any case, imported into the
// lower-case name): the destination is the data folder plus the chosen name, and any other
// name (Login.dat, the rights file, the shared block's file) would get records appended.
// The destination itself (the same file, by whatever name or link it was chosen) is refused:
// its records would be stored and counted twice. Each record is appended with the message
// files' own append (whole, one write, under the writers' lock, opened and closed for each
// record, so other writers wait at most one record), and applied only once it is in the file.
// The records counted are those present when the import begins; the end says how many were
// appended.
//
// The command pauses the link thread (acknowledged, counted) for the whole import, runs the
// records on a worker behind a modal progress dialog, and resumes the thread on every way out.

#include "server/app/AppEngine.h"
#include "server/dialogs/DialogHost.h"

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

inline constexpr std::string_view IMPORT_FILE_FILTER = "Message File(*.msg)";

// The destination name of a chosen file: its name with the extension lower-cased when it is
// eight digits and ".msg" in any case; nullopt otherwise.
std::optional<std::string> DailyMessageName(const std::filesystem::path& chosen);

// What a job running behind the progress dialog sees: the records done so far (any thread
// reads it) and whether the program asks it to stop (it then ends after its current record).
struct ImportProgress {
    std::atomic<std::size_t> done{0};
    std::atomic<bool> stop{false};
};

// Runs a job off the user-interface thread behind a modal progress of `total` steps, and
// returns once the job has ended (ImportProgressDialog; tests run it directly).
class ProgressRunner {
public:
    virtual ~ProgressRunner() = default;
    virtual void Run(std::size_t total, const std::function<void(ImportProgress&)>& job) = 0;
};

enum class ImportEnd {
    Done,
    ReadFailed,         // a record could not be read: the import ended there
    AppendFailed,       // a record could not be appended: the import ended there, not applied
    Stopped,            // the program's end asked the worker to stop
};

struct ImportResult {
    ImportEnd end = ImportEnd::Done;
    std::size_t done = 0;    // records appended (and given to the attendance update)
    std::size_t count = 0;   // whole records in the file when the import began
};

// The records of one import: the source opened and its whole records counted when the import
// begins, appended onto the destination and applied through the engine by Run, on the worker
// while the link thread is paused; `progress.done` advances after each record.
class MessageImportJob {
public:
    // Nullopt when the source cannot be opened.
    static std::optional<MessageImportJob> Open(const std::filesystem::path& source,
                                                std::filesystem::path destination);
    MessageImportJob(MessageImportJob&&) noexcept;
    MessageImportJob& operator=(MessageImportJob&&) noexcept;
    ~MessageImportJob();

    std::size_t Count() const { return count_; }
    // True when the source is the destination file (same device and inode).
    bool ReadsItsDestination() const;
    ImportResult Run(AppEngine& engine, ImportProgress& progress);

private:
    MessageImportJob(int fd, std::size_t count, std::filesystem::path destination)
        : fd_(fd), count_(count), destination_(std::move(destination)) {}
    int fd_ = -1;
    std::size_t count_ = 0;
    std::filesystem::path destination_;
};

// The whole command: the chooser, the name check, the pause, the records behind `runner`,
// the resume, the messages.
void OnImportMessageFile(AppEngine& engine, DialogHost& host, ProgressRunner& runner,
                         const std::filesystem::path& dataFolder);
