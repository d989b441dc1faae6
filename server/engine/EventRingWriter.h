#pragma once
// The writer side of the EventRing in the ShareBlock: the last 20 controller events, with a
// state per slot and a read position per user, which client programs read without a lock.
// Record bytes 98 and 99 of slot k share storage with slot k + 1's state and reserved byte;
// the last slot takes 98 bytes (ShareBlock::RingRecordCapacity).

#include "records/MessageRecord.h"
#include "server/engine/ShareBlock.h"

// Writes `r` at ringWrite: state RING_WRITING, the copy, state RING_VALID, ringWrite advanced
// modulo 20, the new write slot's state RING_END, and every reader position equal to the new
// ringWrite moved one slot on (a reader 19 records behind loses the oldest). A ringWrite
// outside 0..19 (any client can write the block) is taken as 0. Called with "McuMsgServer" held.
void WriteEventRing(ShareBlock& share, const MessageRecord& r);
