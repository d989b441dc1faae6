#include "server/engine/EventRingWriter.h"

#include "tests/engine/EventStoreFixture.h"

#include <gtest/gtest.h>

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
