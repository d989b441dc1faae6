#pragma once
// The file steps of the account files: read a small file whole, replace a file so that a
// crash leaves the old content or the new one (temporary file in the same folder, fsync,
// rename, fsync of the folder), and keep an unreadable file beside itself before it is
// rebuilt. Errors become results. Any thread; one writer of a file at a time (the
// user-interface thread).

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

enum class FileReadStatus {
    Read,       // the whole file is in `bytes`
    Missing,    // no such file
    TooLarge,   // longer than the caller's bound; `size` tells how long, `bytes` is empty
    Failed,     // it exists but could not be read (permissions, I/O)
};

struct FileRead {
    FileReadStatus status = FileReadStatus::Failed;
    std::size_t size = 0;
    std::string bytes;
};

// Reads `path` when it is at most maxBytes long.
FileRead ReadSmallFile(const std::filesystem::path& path, std::size_t maxBytes);

// Files are replaced with platform::ReplaceFileAtomically and kept aside with
// platform::KeepFileAside.
