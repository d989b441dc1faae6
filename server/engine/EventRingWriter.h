#pragma once
// The writer side of the EventRing in the ShareBlock: the last 20 controller events, with a
// state per slot and a read position per user, which client programs read without a lock.
// Record bytes 98 and 99 of slot k share storage with slot k + 1's state and reserved byte;
// the last slot takes 98 bytes (ShareBlock::RingRecordCapacity).

#include "records/MessageRecord.h"
#include "server/engine/ShareBlock.h"

// Writes `r` at ringWrite k: state RING_WRITING, the copy, slot k + 1 (modulo 20) marked
// RING_END, every reader position equal to k + 1 moved one slot on (a reader 19 records behind
// loses the oldest), ringWrite := k + 1, and only then slot k marked RING_VALID. A ringWrite
// outside 0..19 (any client can write the block) is taken as 0. Called with "McuMsgServer" held.
void WriteEventRing(ShareBlock& share, const MessageRecord& r);
