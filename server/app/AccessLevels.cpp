/*
 * Builds, loads and saves the rights array. Loading puts the defaults in place first and replaces
 * them only after a complete read, so each failing path still leaves the caller with a full set of
 * levels. Both writers hand the raw bytes to an atomic replace.
 */
#include "server/app/AccessLevels.h"

#include "platform/AtomicFile.h"
#include "server/app/AppFiles.h"

#include <fstream>
#include <string>

AccessLevels DefaultAccessLevels()
{
    AccessLevels a{};
    for (std::size_t g = 0; g < ACCESS_LEVELS_SIZE; g += 4) {
        a[g] = 0;
        a[g + 1] = 10;
        a[g + 2] = 20;
        a[g + 3] = 63;
    }
    return a;
}

AccessFileResult LoadAccessFile(const std::filesystem::path& path, AccessLevels& levels)
{
    levels = DefaultAccessLevels();
    if (path.empty() || !path.has_filename()) return AccessFileResult::WriteFailed;

    std::error_code ec;
    const bool exists = std::filesystem::is_regular_file(path, ec);
    if (exists && std::filesystem::file_size(path, ec) == ACCESS_LEVELS_SIZE && !ec) {
        std::ifstream in(path, std::ios::binary);
        // Read into a separate array, so that a read that breaks off leaves the defaults in levels
        // untouched.
        AccessLevels read{};
        if (in.read(reinterpret_cast<char*>(read.data()), ACCESS_LEVELS_SIZE) &&
            in.gcount() == static_cast<std::streamsize>(ACCESS_LEVELS_SIZE)) {
            levels = read;
            return AccessFileResult::Loaded;
        }
    }
    // An existing file that was not usable is put aside before the replace; if that fails, no
    // defaults are written over it.
    if (exists && !platform::KeepFileAside(path)) return AccessFileResult::WriteFailed;
    const std::string bytes(reinterpret_cast<const char*>(levels.data()), levels.size());
    return platform::ReplaceFileAtomically(path, bytes) ? AccessFileResult::Defaulted : AccessFileResult::WriteFailed;
}

bool SaveAccessFile(const std::filesystem::path& path, const AccessLevels& levels)
{
    if (path.empty() || !path.has_filename()) return false;
    const std::string bytes(reinterpret_cast<const char*>(levels.data()), levels.size());
    return platform::ReplaceFileAtomically(path, bytes, 0600);
}
