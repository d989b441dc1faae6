#pragma once
// ControllerName.txt in the data folder: 5 header lines (the names of network forms 0 and 1,
// then three lines no dialog shows) and the names of controller types 0 to 17, lines ending
// with CR LF. Readers take each line with a read of at most 49 characters, so a longer line
// counts as several. A node's controller type is the position of its model among lines 6 to
// 23; the engine and the tools branch on those numbers, never on the texts.

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::string_view CONTROLLER_NAME_FILE = "ControllerName.txt";
inline constexpr std::size_t CONTROLLER_NAME_LINES = 23;
inline constexpr std::size_t CONTROLLER_NAME_HEADER_LINES = 5;
inline constexpr std::size_t CONTROLLER_NAME_READ_MAX = 49;   // characters taken by one read
// A longer file is not read further than this (the 23 lines need far less).
inline constexpr std::size_t CONTROLLER_NAME_FILE_MAX = 64 * 1024;

// The 23 default lines, without line ends.
const std::array<std::string_view, CONTROLLER_NAME_LINES>& DefaultControllerNames();
// The default file's bytes: the 23 lines, each ended with CR LF.
std::string DefaultControllerNameFile();

// Splits a file's bytes the way its readers read it (a text-mode read of at most 49
// characters, the line end counted): CR LF or LF ends a line, a line of 49 characters or more
// is taken as several, a last line without an end still counts. At most `limit` lines.
std::vector<std::string> ReadControllerNameLines(std::string_view bytes, std::size_t limit = CONTROLLER_NAME_LINES);

// The lines of data folder / ControllerName.txt as UTF-8 text (the file is CP950), read as
// above; nullopt when it cannot be opened.
std::optional<std::vector<std::string>> ReadControllerNameFile(const std::filesystem::path& dataFolder);

enum class ControllerNamesResult {
    Kept,        // 23 or more lines: left unchanged
    Written,     // missing or short: the defaults were written (a short file kept beside it first)
    WriteFailed, // missing or short, and the defaults could not be written
};

// The start-up's check of data folder / ControllerName.txt. User-interface thread.
ControllerNamesResult EnsureControllerNames(const std::filesystem::path& dataFolder);
