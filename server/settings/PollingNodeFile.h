#pragma once
// PollingNode.txt in the data folder, for an outside program (the system never reads it):
// the 256 poll flags as "0" or "1", CR LF "Type:" CR LF, then the 256 controller types one
// character each ("0".."9", then "A".."H" for 10..17), CR LF line ends and none after the
// last line: 521 bytes. A type outside 0..17 is written "0", so the file keeps its size. It
// is rewritten whole (a temporary file renamed over it, mode 0644): no reader sees half of it.

#include "server/engine/ShareBlock.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

inline constexpr std::string_view POLLING_NODE_FILE = "PollingNode.txt";
inline constexpr std::size_t POLLING_NODE_SIZE = 521;
inline constexpr unsigned POLLING_NODE_MODE = 0644;

using NodeInts = std::array<std::int32_t, SHARE_NODES>;

std::string PollingNodeText(const NodeInts& pollNode, const NodeInts& nodeType);
// True when the file was replaced; on failure it is as it was.
bool WritePollingNodeFile(const std::filesystem::path& dataFolder, const NodeInts& pollNode,
                          const NodeInts& nodeType);
