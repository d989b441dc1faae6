#pragma once
// Rewriting small files so that a crash leaves the old file or the new one, never half of
// either; and keeping a file aside before it is rebuilt, so nothing is silently overwritten.
// Any thread; callers write one file from one thread at a time.
//
// A save's temporary file is ".<name>.pelox-save-XXXXXX" beside its target, flocked by its
// writer until it is renamed. A save killed before the rename leaves it behind: the next save of
// the same target removes it, and RemoveLeftoverTemporaries clears a whole folder.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// Replaces `target` with `content`: a temporary file beside it, given `mode`, written, fsync'd
// and renamed over it, then the folder fsync'd. True on success; on failure the target is as
// it was and no temporary file is left.
bool ReplaceFileAtomically(const std::filesystem::path& target, std::string_view content, unsigned mode = 0600);
// The same, keeping the new file: its descriptor (read-write), with an exclusive flock taken
// before the rename, so that no other writer can take the new file first; -1 on failure. The
// caller closes it.
int ReplaceFileAtomicallyLocked(const std::filesystem::path& target, std::string_view content, unsigned mode);

// Creates `target` with `content` only where no file of that name exists: a temporary file
// written whole, synced and linked into place, so a crash leaves no file or the whole one.
// True when created; false (errno EEXIST when the name is taken) leaves no new file.
bool CreateFileAtomically(const std::filesystem::path& target, std::string_view content, unsigned mode = 0600);

// Removes every save's temporary file in `folder` that no live writer holds; the count removed.
int RemoveLeftoverTemporaries(const std::filesystem::path& folder);

// Copies `path` beside itself as "<name>.kept-YYYYMMDD-hhmmss" (a number added when that is
// taken), owner-only since it may hold secrets, and fsync'd. True when copied, and when there
// is nothing to keep (missing or empty); `kept` gets the copy's path.
bool KeepFileAside(const std::filesystem::path& path, std::filesystem::path* kept = nullptr);

// A file written piece by piece and put in place whole: the pieces go to a temporary file beside
// `target` (created with `mode`), and Commit fsyncs it, renames it over the target and fsyncs
// the folder. Until then, and when anything fails, the target stays as it was; a writer that
// is dropped or fails leaves no temporary file. Error() is the system's text of the first
// failure.
class AtomicFileWriter {
public:
    AtomicFileWriter() = default;
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    bool Open(const std::filesystem::path& target, unsigned mode = 0600);
    bool Write(const void* data, std::size_t len);
    bool Commit();
    // Drops what was written; the target stays as it was.
    void Abandon();
    const std::string& Error() const { return error_; }

private:
    bool Fail();
    std::filesystem::path target_;
    std::string tmp_;
    std::string error_;
    int fd_ = -1;
};

} // namespace platform
