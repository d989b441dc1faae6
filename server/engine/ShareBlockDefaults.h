#pragma once
// The ShareBlock's defaults after a rebuild, its layout mark, and what every engine start
// resets. The block lies in a file that survives restarts, so the node table, the network form
// and the attendance settings are kept from one run to the next; a file that does not hold a
// valid block is rebuilt in place.

#include "server/engine/ShareBlock.h"

#include <string_view>

// True when a backing file of fileSize bytes (-1: it was just created) holds a valid block:
// exactly SHARE_BLOCK_SIZE bytes and the layout mark.
bool ShareBlockLayoutValid(const ShareBlock& share, long long fileSize);

// Clears all SHARE_BLOCK_SIZE bytes and writes the defaults: network form 1, node 1 polled,
// every failCount 0xFF, day change at minute 239, 5000 users per attendance file, the reserved
// values a rebuild has always written, and the layout mark. Called by CMcuSio::Start before
// any link thread runs; clients that have the block mapped see the new bytes.
void RebuildShareBlock(ShareBlock& share);

// What every start resets: all mailbox states idle, byte 0 of every userInfo record, every
// userEvent entry, the ring (ringWrite 0, every slot state RING_END, every reader position 0),
// and dataPath := dataFolder. False (nothing written to dataPath) when dataFolder does not fit
// dataPath with its NUL.
bool ResetShareBlockForStart(ShareBlock& share, std::string_view dataFolder);

// True when a data folder fits the block's dataPath with its terminating NUL.
bool FitsDataPath(std::string_view dataFolder);
