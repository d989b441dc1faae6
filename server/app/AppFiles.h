#pragma once
// File names of the shell's settings files. The files themselves are rewritten with
// platform::ReplaceFileAtomically and kept aside with platform::KeepFileAside.

#include <filesystem>
#include <string_view>

// Resolves a file name from the profile: an absolute one as it stands (backslashes become
// '/'), a relative one inside `folder` (the program's current folder, the data folder).
std::filesystem::path ResolveInFolder(std::string_view folder, std::string_view name);
