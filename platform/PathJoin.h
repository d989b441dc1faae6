#pragma once
// Joining a folder taken from settings with a file name. The folder may end with '/' or
// '\\' or with nothing; backslashes in stored Windows-style values become '/'.

#include <filesystem>
#include <string_view>

namespace platform {

std::filesystem::path JoinPath(std::string_view folder, std::string_view name);

} // namespace platform
