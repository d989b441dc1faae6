#include "server/engine/EventRingWriter.h"

#include <atomic>
#include <cstring>

namespace {

// Clients read the states without a lock, so they are stored with release order: a reader
// that sees RING_VALID sees the whole copy.
std::atomic_ref<std::uint8_t> SlotState(ShareBlock& share, std::size_t k)
{
    return std::atomic_ref<std::uint8_t>(share.eventRing[k * RING_SLOT_STRIDE]);
}

} // namespace

void WriteEventRing(ShareBlock& share, const MessageRecord& r)
{
    std::atomic_ref<std::int32_t> ringWrite(share.ringWrite);
    std::int32_t w = ringWrite.load(std::memory_order_relaxed);
    if (w < 0 || w >= static_cast<std::int32_t>(RING_SLOTS)) w = 0;
    const auto k = static_cast<std::size_t>(w);

    SlotState(share, k).store(RING_WRITING, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    const std::span<std::uint8_t> slot = share.RingRecord(k);
    std::memcpy(slot.data(), r.data(), slot.size());

    // The slot is marked valid last: a reader that takes it and stores k + 1 must find k + 1
    // already marked the end (the copy put record byte 98 on its state byte) and must not be
    // taken for a reader 19 behind.
    const std::size_t next = (k + 1) % RING_SLOTS;
    SlotState(share, next).store(RING_END, std::memory_order_release);
    for (std::int32_t& position : share.ringReader) {
        std::atomic_ref<std::int32_t> reader(position);
        if (reader.load(std::memory_order_relaxed) == static_cast<std::int32_t>(next))
            reader.store(static_cast<std::int32_t>((next + 1) % RING_SLOTS), std::memory_order_release);
    }
    ringWrite.store(static_cast<std::int32_t>(next), std::memory_order_release);
    SlotState(share, k).store(RING_VALID, std::memory_order_release);
}
