// The ShareBlock as bytes: the offsets are proven at compile time; this checks the byte order
// of a few fields and the overlapping EventRing slots.

#include "server/engine/ShareBlock.h"
#include "tests/support/Hex.h"

#include <gtest/gtest.h>

#include <memory>

using testsupport::ToHex;

namespace {

std::string At(const ShareBlock& b, std::size_t offset, std::size_t n)
{
    return ToHex(reinterpret_cast<const std::uint8_t*>(&b) + offset, n);
}

} // namespace

TEST(ShareBlock, FieldsAsBytes)
{
    auto b = std::make_unique<ShareBlock>();
    b->networkForm = 1;
    b->pollNode[1] = 1;
    b->tcpAddress[4] = 0x0A000004;   // 10.0.0.4
    b->tcpPort[4] = 4001;
    b->subNode[2][3] = 7;
    b->mailbox[1].state = MAILBOX_REQUEST;
    b->mailbox[1].length = 2;
    b->layoutCheck = static_cast<std::int32_t>(SHARE_BLOCK_SIZE);
    b->threadId = 0xCAFEF00D;

    EXPECT_EQ(At(*b, 8440, 4), "01 00 00 00");
    EXPECT_EQ(At(*b, 8444 + 4, 4), "01 00 00 00");
    EXPECT_EQ(At(*b, 78332 + 16, 4), "04 00 00 0A");
    EXPECT_EQ(At(*b, 77308 + 16, 4), "A1 0F 00 00");
    EXPECT_EQ(At(*b, 10748 + 2 * 256 + 3, 1), "07");
    EXPECT_EQ(At(*b, 708 + 256, 2), "01 02");
    EXPECT_EQ(At(*b, 79788, 4), "B8 37 01 00");
    EXPECT_EQ(At(*b, 79796, 4), "0D F0 FE CA");
}

TEST(ShareBlock, RingSlotsOverlapTheirNeighbours)
{
    auto b = std::make_unique<ShareBlock>();
    const auto* base = reinterpret_cast<const std::uint8_t*>(b.get());

    auto rec0 = b->RingRecord(0);
    ASSERT_EQ(rec0.size(), 100u);
    EXPECT_EQ(rec0.data() - base, 5842);
    // Record bytes 98 and 99 of slot 0 are the state and reserved byte of slot 1.
    rec0[98] = RING_WRITING;
    EXPECT_EQ(b->RingSlotState(1), RING_WRITING);
    b->SetRingSlotState(1, RING_VALID);
    EXPECT_EQ(rec0[98], RING_VALID);

    // The last record is cut to 98 bytes and ends where ringReader[0] begins.
    auto rec19 = b->RingRecord(19);
    ASSERT_EQ(rec19.size(), 98u);
    EXPECT_EQ(rec19.data() + rec19.size(), reinterpret_cast<const std::uint8_t*>(&b->ringReader[0]));

    // Outside the ring: nothing.
    EXPECT_TRUE(b->RingRecord(20).empty());
    b->SetRingSlotState(20, RING_VALID);
    EXPECT_EQ(b->RingSlotState(20), 0);
    EXPECT_EQ(b->ringReader[0], 0);
}
