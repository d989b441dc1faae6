#pragma once
// How the shell rewrites its small settings files: the whole new content in a temporary file
// beside the target, synced and renamed over it, so a crash leaves the old file or the new
// one; and a file that is rebuilt because it is unreadable is first copied beside itself.
// Any thread; callers write one file from one thread at a time.

#include <filesystem>
#include <string>
#include <string_view>

// Replaces `target` with `content` (temporary file 0600 in the same folder, fsync, rename,
// fsync of the folder). True on success; on failure the target is unchanged.
bool ReplaceFileContent(const std::filesystem::path& target, std::string_view content);

// Copies `path` beside itself as "<name>.kept-YYYYMMDD-hhmmss" (a number added when that is
// taken). True when copied, also true when there is nothing to keep (missing or empty file).
bool KeepAside(const std::filesystem::path& path, std::filesystem::path* kept = nullptr);

// Resolves a file name from the profile: an absolute one as it stands (backslashes become
// '/'), a relative one inside `folder` (the program's current folder, the data folder).
std::filesystem::path ResolveInFolder(std::string_view folder, std::string_view name);
