/*
 * Pins down the byte order helpers with fixed byte patterns, partly at compile time and partly in
 * tests. Reads are checked against literal results first; writes are then compared with golden
 * bytes and read back, so an error made alike in a Put and its Get would still show. The append
 * forms are checked for order and for leaving earlier content alone.
 */
#include "platform/ByteOrder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

using Bytes4 = std::array<std::uint8_t, 4>;

// The values are fixed at compile time too, so the header stays usable in constant tables.
static_assert(platform::GetBe16(Bytes4{0x12, 0x34}.data()) == 0x1234);
static_assert(platform::GetLe32(Bytes4{0x78, 0x56, 0x34, 0x12}.data()) == 0x12345678);
static_assert(platform::Be16Bytes(0xABCD) == std::array<std::uint8_t, 2>{0xAB, 0xCD});

TEST(ByteOrder, ReadsEachOrderFromTheSameBytes)
{
    // High bits set in every byte: a sign extension or a lost cast would show.
    const Bytes4 b{0xFE, 0x81, 0x7F, 0x80};
    // The first byte is the low one here: 0xFE plus 0x81 shifted up by eight bits gives 0x81FE.
    // The big-endian read of the same pair gives 0xFE81.
    EXPECT_EQ(platform::GetLe16(b.data()), 0x81FE);
    EXPECT_EQ(platform::GetBe16(b.data()), 0xFE81);
    EXPECT_EQ(platform::GetLe32(b.data()), 0x807F81FEu);
    EXPECT_EQ(platform::GetBe32(b.data()), 0xFE817F80u);
}

TEST(ByteOrder, WritesGoldenBytesAndReadsThemBack)
{
    struct Case {
        std::uint32_t value;
        Bytes4 le;
        Bytes4 be;
    };
    const Case cases[] = {
        {0x00000000, {0x00, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x00, 0x00}},
        {0x12345678, {0x78, 0x56, 0x34, 0x12}, {0x12, 0x34, 0x56, 0x78}},
        {0xFFFFFFFF, {0xFF, 0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF, 0xFF}},
        {0x80000001, {0x01, 0x00, 0x00, 0x80}, {0x80, 0x00, 0x00, 0x01}},
    };
    for (const Case& c : cases) {
        // Names the value, in decimal, in the message of a check that fails inside the loop.
        SCOPED_TRACE(c.value);
        Bytes4 le{}, be{};
        platform::PutLe32(le.data(), c.value);
        platform::PutBe32(be.data(), c.value);
        EXPECT_EQ(le, c.le);
        EXPECT_EQ(be, c.be);
        EXPECT_EQ(platform::GetLe32(le.data()), c.value);
        EXPECT_EQ(platform::GetBe32(be.data()), c.value);

        // The 16-bit forms take the low half and touch only their two bytes.
        Bytes4 le16{0xAA, 0xAA, 0xAA, 0xAA}, be16{0xAA, 0xAA, 0xAA, 0xAA};
        const auto low = static_cast<std::uint16_t>(c.value);
        platform::PutLe16(le16.data(), low);
        platform::PutBe16(be16.data(), low);
        // For 0x12345678 the low half is 0x5678: little-endian 78 56, the start of the full form,
        // but big-endian 56 78, which is the end of the full form, hence indexes 2 and 3. The 0xAA
        // filler behind shows a write that runs past two bytes.
        EXPECT_EQ(le16, (Bytes4{c.le[0], c.le[1], 0xAA, 0xAA}));
        EXPECT_EQ(be16, (Bytes4{c.be[2], c.be[3], 0xAA, 0xAA}));
        EXPECT_EQ(platform::GetLe16(le16.data()), low);
        EXPECT_EQ(platform::GetBe16(be16.data()), low);
    }
}

TEST(ByteOrder, AppendsAfterWhatIsThere)
{
    std::vector<std::uint8_t> out{0x01};
    platform::AppendBe16(out, 0x0203);
    platform::AppendBe32(out, 0x04050607);
    // Little-endian puts 0x08 first, so the mixed appends together count up from 0x01 to 0x0B, and
    // a swapped or misplaced byte breaks the row.
    platform::AppendLe32(out, 0x0B0A0908);
    EXPECT_EQ(out, (std::vector<std::uint8_t>{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B}));
}

} // namespace
