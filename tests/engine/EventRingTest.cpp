#include "server/engine/EventRingWriter.h"

#include "tests/engine/EventStoreFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

namespace {

MessageRecord Numbered(int n)
{
    MessageRecord r;
    for (std::size_t i = 0; i < MESSAGE_RECORD_SIZE; ++i) r[i] = static_cast<std::uint8_t>(n + i);
    return r;
}

} // namespace

TEST(EventRing, WritesSlotsInTurnAndMarksTheNextEnd)
{
    auto share = recordstest::DefaultShare();
    WriteEventRing(*share, Numbered(1));
    EXPECT_EQ(share->ringWrite, 1);
    EXPECT_EQ(share->RingSlotState(0), RING_VALID);
    EXPECT_EQ(share->RingSlotState(1), RING_END);
    const auto rec = share->RingRecord(0);
    const MessageRecord one = Numbered(1);
    EXPECT_TRUE(std::equal(rec.begin(), rec.begin() + 98, one.bytes.begin()));
    // Record byte 98 gave way to the next slot's state; byte 99 lives on in its reserved byte.
    EXPECT_EQ(rec[98], RING_END);
    EXPECT_EQ(rec[99], one[99]);
}

TEST(EventRing, WrapsPastASlowReader)
{
    auto share = recordstest::DefaultShare();
    share->ringReader[3] = 0;   // never reads
    share->ringReader[4] = 10;  // a position the writer has not reached yet
    share->ringReader[5] = -1;  // a value no writer would leave: untouched
    for (int n = 1; n <= 25; ++n) {
        const std::int32_t before = share->ringWrite;
        WriteEventRing(*share, Numbered(n));
        // Reader 6 keeps up: it stands where the writer stood, so it reads the new record next.
        EXPECT_EQ(share->ringReader[6], before) << n;
        share->ringReader[6] = share->ringWrite;
        if (n == 9) {
            EXPECT_EQ(share->ringReader[4], 10);
        }
        if (n == 10) {
            EXPECT_EQ(share->ringReader[4], 11) << "moved on when the writer reached it";
        }
        if (n == 19) {
            EXPECT_EQ(share->ringReader[3], 0) << "19 records behind: nothing lost yet";
        }
        if (n == 20) {
            EXPECT_EQ(share->ringWrite, 0);
            EXPECT_EQ(share->ringReader[3], 1) << "slot 0, the oldest, is the next to be overwritten";
            EXPECT_EQ(share->RingSlotState(0), RING_END);
        }
    }
    EXPECT_EQ(share->ringWrite, 5);
    EXPECT_EQ(share->ringReader[3], 6) << "a slow reader stays one ahead of the writer";
    EXPECT_EQ(share->ringReader[5], -1);
    EXPECT_EQ(share->RingSlotState(5), RING_END);
    for (std::size_t k = 6; k < RING_SLOTS; ++k) EXPECT_EQ(share->RingSlotState(k), RING_VALID) << k;

    // The slow reader finds the oldest record kept at its position (record 7, in slot 6).
    const auto oldest = share->RingRecord(6);
    EXPECT_TRUE(std::equal(oldest.begin(), oldest.begin() + 98, Numbered(7).bytes.begin()));
}

TEST(EventRing, LastSlotTakes98BytesAndSparesTheReaderPositions)
{
    auto share = recordstest::DefaultShare();
    share->ringWrite = 19;
    share->ringReader[0] = 0x11223344;
    WriteEventRing(*share, Numbered(1));
    EXPECT_EQ(share->ringReader[0], 0x11223344);
    const auto rec = share->RingRecord(19);
    ASSERT_EQ(rec.size(), 98u);
    EXPECT_TRUE(std::equal(rec.begin(), rec.end(), Numbered(1).bytes.begin()));
    EXPECT_EQ(share->ringWrite, 0);
    EXPECT_EQ(share->RingSlotState(0), RING_END);
}

TEST(EventRing, WritePositionOutsideTheRingStartsAtSlot0)
{
    auto share = recordstest::DefaultShare();
    share->ringWrite = 57;
    WriteEventRing(*share, Numbered(1));
    EXPECT_EQ(share->RingSlotState(0), RING_VALID);
    EXPECT_EQ(share->ringWrite, 1);
}

// A client that keeps up, reading as docs/CLIENTS.md says while the writer runs on another
// thread: every record it accepts is newer than the one before. Records are form 1 (byte 98 is
// 1, which lands on the next slot's state byte) and carry their number in bytes 0..97. The
// writer stays at most 12 records ahead, so nothing is lost to a lap either.
TEST(EventRing, ReaderThatKeepsUpNeverTakesAnOldRecordForANewOne)
{
    constexpr std::uint32_t WRITES = 200000;
    constexpr std::uint32_t MAX_AHEAD = 12;
    constexpr std::size_t USER = 1;
    auto share = recordstest::DefaultShare();
    std::atomic<std::uint32_t> accepted{0};
    std::atomic<bool> done{false};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);

    std::thread writer([&] {
        MessageRecord r;
        for (std::uint32_t n = 1; n <= WRITES; ++n) {
            while (n - accepted.load() > MAX_AHEAD && std::chrono::steady_clock::now() < deadline)
                std::this_thread::yield();
            for (std::size_t i = 0; i < 98; i += 4) std::memcpy(&r[i], &n, std::min<std::size_t>(4, 98 - i));
            r[98] = 1;
            WriteEventRing(*share, r);
        }
        done.store(true);
    });

    std::uint32_t last = 0;
    std::uint32_t repeated = 0, torn = 0;
    std::atomic_ref<std::int32_t> position(share->ringReader[USER]);
    while (last < WRITES && std::chrono::steady_clock::now() < deadline) {
        std::int32_t k = position.load(std::memory_order_acquire);
        if (k < 0 || k >= static_cast<std::int32_t>(RING_SLOTS)) k = 0;
        std::uint8_t* slot = &share->eventRing[static_cast<std::size_t>(k) * RING_SLOT_STRIDE];
        std::atomic_ref<std::uint8_t> state(slot[0]);
        if (state.load(std::memory_order_acquire) != RING_VALID) {
            if (done.load() && state.load(std::memory_order_acquire) == RING_END) break;
            std::this_thread::yield();
            continue;
        }
        std::uint8_t copy[98];
        std::memcpy(copy, slot + RING_RECORD_OFFSET, sizeof copy);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (state.load(std::memory_order_relaxed) != RING_VALID) continue;
        position.store((k + 1) % static_cast<std::int32_t>(RING_SLOTS), std::memory_order_release);
        std::uint32_t n = 0;
        std::memcpy(&n, copy, sizeof n);
        for (std::size_t i = 4; i + 4 <= 96; i += 4)
            if (std::memcmp(copy + i, &n, 4) != 0) ++torn;
        if (n <= last) ++repeated;
        else last = n;
        accepted.store(last);
    }
    writer.join();
    EXPECT_EQ(repeated, 0u) << "records taken again or out of order";
    EXPECT_EQ(torn, 0u);
    EXPECT_EQ(last, WRITES);
}
