// ChannelList from the network controller's node table.

#include "server/app/ChannelList.h"
#include "protocol/CommandCodes.h"
#include "tests/support/Hex.h"

#include <array>
#include <gtest/gtest.h>

namespace {

// A reply as Transact leaves it: LEN, node 255, code, `types` (64 bytes), XOR and SUM (0).
std::array<std::uint8_t, REQUEST_BUFFER_SIZE> Reply(std::uint8_t code, const std::vector<std::uint8_t>& types,
                                                    std::uint8_t len = 68)
{
    std::array<std::uint8_t, REQUEST_BUFFER_SIZE> r{};
    r[0] = len;
    r[1] = 255;
    r[2] = code;
    // Types past the 64th are dropped, and a shorter list leaves the remaining entries 0.
    for (std::size_t i = 0; i < types.size() && i < 64; ++i) r[3 + i] = types[i];
    return r;
}

} // namespace

TEST(ChannelList, RequestIsTheNodeTableReadToNode255)
{
    std::vector<std::uint8_t> sent;
    std::size_t sentLen = 0;
    // The lambda takes the place of Transact: it keeps the request, fills in a reply with 64 zero
    // types and returns 1 for success.
    const auto list = ReadChannelList([&](std::size_t len, auto req, auto reply) {
        sentLen = len;
        // The counted bytes start at index 1; index 0 is not part of sentLen and is left out of
        // the comparison.
        sent.assign(req.begin() + 1, req.begin() + 1 + len);
        const auto r = Reply(RSP_DATA, std::vector<std::uint8_t>(64, 0));
        std::copy(r.begin(), r.end(), reply.begin());
        return 1;
    });
    EXPECT_EQ(sentLen, 4u);
    EXPECT_EQ(testsupport::ToHex(sent), "FF 29 00 40");
    ASSERT_TRUE(list);
    // The text is hexadecimal: the end byte 64 is 100 in decimal, not the number of channels.
    EXPECT_EQ(testsupport::ToHex(*list), "64");   // no channel: the end byte alone
}

TEST(ChannelList, Cases)
{
    std::vector<std::uint8_t> some(64, 0);
    // Entries 0, 3 and 63 are the only ones in use, so the list holds the pairs 00 07, 03 01 and
    // 3F 02, then the end byte. Zero entries give no pair.
    some[0] = 7;
    some[3] = 1;
    some[63] = 2;
    std::vector<std::uint8_t> all(64, 5);

    struct Case {
        const char* name;
        int result;
        std::array<std::uint8_t, REQUEST_BUFFER_SIZE> reply;
        const char* hex;   // null: refused
    };
    // LEN 68 covers node, code, 64 types, XOR and SUM (1 + 1 + 64 + 2). The row with 67 carries
    // the same types and is refused for its LEN alone, while 80 is accepted and the surplus
    // ignored.
    const std::vector<Case> cases = {
        {"some channels", 1, Reply(RSP_DATA, some), "00 07 03 01 3F 02 64"},
        {"all 64 channels, no end byte", 1, Reply(RSP_DATA, all), nullptr},
        {"no reply", 0, Reply(RSP_DATA, some), nullptr},
        {"ack instead of data", 1, Reply(RSP_ACK, some), nullptr},
        {"error code", 1, Reply(RSP_ERROR, some), nullptr},
        {"reply one byte short", 1, Reply(RSP_DATA, some, 67), nullptr},
        {"reply without data", 1, Reply(RSP_DATA, {}, 4), nullptr},
        {"longer reply", 1, Reply(RSP_DATA, some, 80), "00 07 03 01 3F 02 64"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto list = ChannelListFromReply(c.result, c.reply);
        // This row is picked out by its name, so the text here and in the table must change
        // together. Its null hex does not mean refused: 64 pairs fill 128 bytes, which the loop
        // checks one by one.
        if (std::string(c.name) == "all 64 channels, no end byte") {
            ASSERT_TRUE(list);
            ASSERT_EQ(list->size(), 128u);
            for (std::size_t i = 0; i < 64; ++i) {
                EXPECT_EQ((*list)[2 * i], i);
                EXPECT_EQ((*list)[2 * i + 1], 5);
            }
            continue;
        }
        if (!c.hex) {
            EXPECT_FALSE(list);
            continue;
        }
        ASSERT_TRUE(list);
        EXPECT_EQ(testsupport::ToHex(*list), c.hex);
    }
}
