#pragma once
// UpdateNode.txt: a text file in the data folder for an outside program, one line appended by
// each good parameter write of a controller tool: "CTL:%03d to %03d" with the node number
// before and after the write, CR LF on disk (node 5 renumbered to 12: "CTL:005 to 012"). The
// system never reads it. The line goes in with one write under the writers' exclusive flock
// (a reader takes a shared one), the open tried every 100 ms up to 20 times.

#include "records/OpenAttempts.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

inline constexpr std::string_view UPDATE_NODE_FILE = "UpdateNode.txt";
inline constexpr OpenAttempts UPDATE_NODE_OPEN{20, std::chrono::milliseconds(100)};

// "CTL:005 to 012\r\n".
std::string UpdateNodeLine(std::uint8_t oldNode, std::uint8_t newNode);

// Appends the line to <dataFolder>/UpdateNode.txt (the folder may end with a separator or
// not). False when the file could not be opened within the attempts or the write failed:
// the caller shows the file's path with the "cannot write" message.
bool AppendUpdateNodeLine(std::string_view dataFolder, std::uint8_t oldNode, std::uint8_t newNode,
                          const RetrySleep& sleep = RealSleep);
std::filesystem::path UpdateNodePath(std::string_view dataFolder);
