#pragma once
// AppendFile: a shared file that writers only append to, under the writers' lock. It is the one
// append helper of the message files and of the text lines other programs read
// (UpdateNode.txt):
//   - the bytes are written whole with one write, or not at all: a short write is cut off again;
//   - a file made of fixed-size units (message records) first loses a torn tail that a writer
//     which died inside its write left behind;
//   - a file is held by one writer at a time: an exclusive flock taken without waiting stands
//     in for the share mode "others may not write" (an outside reader that takes a shared flock
//     waits for the append), so an open "fails" while another holds the file, and the callers'
//     bounded attempts absorb it.
// Opening and appending never block beyond the caller's bounded attempts.

#include "records/OpenAttempts.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>

class AppendFile {
public:
    // Opens (creating it when missing, never truncating) and takes the writers' lock, trying up
    // to attempts.count times with attempts.pause after each failure; an attempt that finds the
    // file held waits up to attempts.lockWait for it. Empty when no attempt succeeded: the
    // folder is missing or cannot be written, or another holds the file (errno tells which).
    static std::optional<AppendFile> Open(const std::filesystem::path& path, OpenAttempts attempts,
                                          const RetrySleep& sleep = RealSleep);

    AppendFile(AppendFile&& o) noexcept;
    AppendFile& operator=(AppendFile&& o) noexcept;
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;
    ~AppendFile();

    // Appends `bytes` with one write. With unit > 1 a tail shorter than a unit is cut off
    // first. A short or failed write is undone. True when all of `bytes` is in the file.
    bool Append(std::string_view bytes, std::size_t unit = 1);
    // Forces the appended bytes to the disk (fdatasync). True on success.
    bool Sync();

private:
    explicit AppendFile(int fd) : fd_(fd) {}
    int fd_ = -1;
};

// Open, one append, close: the form of every single-append writer. With `sync` the bytes are on
// the disk before it returns. True when they were appended.
bool AppendToFile(const std::filesystem::path& path, std::string_view bytes, std::size_t unit,
                  OpenAttempts attempts, bool sync, const RetrySleep& sleep = RealSleep);
