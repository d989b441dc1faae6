#pragma once
// ErrorMessage.txt in the data folder: one text line per event whose date stayed invalid
// after the re-polls, with the PC time, the node and the first 20 bytes of the receive
// buffer (0x7E, then record positions 0..18 after the layout conversion):
//   "YYYYMMDD hhmmss:(nnn): 7E,20,01,...,\r\n"

#include "records/MessageRecord.h"

#include <filesystem>
#include <string>
#include <string_view>

inline constexpr std::string_view ERROR_MESSAGE_FILE = "ErrorMessage.txt";

// The line for `record` of `node`, CR LF included.
std::string ErrorMessageLine(const platform::LocalTime& pc, std::uint8_t node, const MessageRecord& record);

// Appends the line with one write (one attempt to open; a short write is undone). True when
// the whole line is in the file. Link thread.
bool AppendErrorMessage(const std::filesystem::path& file, const platform::LocalTime& pc, std::uint8_t node,
                        const MessageRecord& record);
