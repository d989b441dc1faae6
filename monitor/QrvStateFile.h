#pragma once
// QrvStateFile: one file per alarm-panel node and number in the data folder, "%02dS%07d.qrv"
// (node 1 and number 1234 give 01S0001234.qrv), holding one 32-bit word, least significant byte
// first, at offset 0. Bit n is set while the state of event code n holds. No part of the
// system reads these files; they are kept for outside programs. Called on the monitor thread.

#include <cstdint>
#include <filesystem>
#include <string_view>

// "<folder>/NNSnnnnnnn.qrv"; the folder may end with a separator or not.
std::filesystem::path QrvStateFilePath(std::string_view folder, int node, int number);

// The state word after event `code`: a recover code (bit 7 set) clears bit code - 0x80, any
// other code sets bit code. ARM (10) and DISARM (11) are opposite states: each also clears the
// other's bit.
std::uint32_t ApplyQrvEvent(std::uint32_t word, std::uint16_t code);

// Opens the file (created when missing, never truncated), holding the writers' lock (taken
// without waiting), reads the word (bytes the file lacks count as 0), applies `code` and writes
// the four bytes back at offset 0. True when written; false when the file cannot be opened or
// locked now or the write failed (the change is safe to repeat: it sets or clears bits).
bool UpdateQrvStateFile(const std::filesystem::path& path, std::uint16_t code);
