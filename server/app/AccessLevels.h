#pragma once
// AccessLevels: the rights file, 80 bytes seen as 20 groups of four. Byte 0 is the lowest
// account level for the connection view, byte 1 for the settings commands, byte 2 for the
// operation rights; the other 77 bytes are carried unchanged. The defaults are 0, 10, 20, 63
// in every group. The application object keeps a copy for its whole run.

#include <array>
#include <cstdint>
#include <filesystem>

inline constexpr std::size_t ACCESS_LEVELS_SIZE = 80;
inline constexpr std::size_t ACCESS_CONNECTION_VIEW = 0;   // byte of the connection-view level
inline constexpr std::size_t ACCESS_SETTINGS = 1;          // byte of the settings level
inline constexpr std::size_t ACCESS_RIGHTS = 2;            // byte of the rights level

using AccessLevels = std::array<std::uint8_t, ACCESS_LEVELS_SIZE>;

// 20 groups of 0, 10, 20, 63.
AccessLevels DefaultAccessLevels();

enum class AccessFileResult {
    Loaded,        // exactly 80 bytes: read
    Defaulted,     // another length (a missing file is 0 bytes): defaults written, an old
                   // non-empty file kept beside it first
    WriteFailed,   // the defaults are in force but could not be written (no name, no folder)
};

// The start-up's load of the rights file at `path` into `levels` (defaults whenever it is not
// exactly 80 bytes). User-interface thread.
AccessFileResult LoadAccessFile(const std::filesystem::path& path, AccessLevels& levels);

// The rights dialog's save: the 80 bytes to `path` through a temporary file renamed over it,
// owner-only. False when there is no name or it could not be written (the file is as it was).
bool SaveAccessFile(const std::filesystem::path& path, const AccessLevels& levels);
