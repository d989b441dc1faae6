#pragma once
// The files of the controller tools: read whole before the first request, and a folder probed
// for writing before a save begins, so that no request goes out for a file that cannot be
// had or kept.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

// At most `limit` bytes from the start of `path`; nullopt when it cannot be read.
std::optional<std::vector<std::uint8_t>> ReadFileStart(const std::filesystem::path& path, std::size_t limit);
// A temporary file can be created (and is removed again) in the folder of `target`.
bool FolderTakesFile(const std::filesystem::path& target);
