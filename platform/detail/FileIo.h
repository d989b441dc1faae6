#pragma once
// Small whole-file reads and whole writes, shared by the platform's files.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace platform::detail {

enum class ReadStatus { Ok, Missing, Failed };

// Reads a whole regular file of at most maxBytes into out. Missing when it does not exist;
// Failed when it is larger, not a regular file, or unreadable (out is then unspecified).
// With followLinks false a symlink counts as Failed.
ReadStatus ReadSmallFile(const std::filesystem::path& path, std::size_t maxBytes, std::string& out,
                         bool followLinks = true);

// Writes all n bytes, retrying short writes and EINTR; false on any other error.
bool WriteAll(int fd, const void* data, std::size_t n);


} // namespace platform::detail
