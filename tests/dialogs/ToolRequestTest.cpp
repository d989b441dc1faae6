// The one request helper: the form chosen at each request from the network form, the relayed
// layout, and replies read only as far as they reach.

#include "server/dialogs/ToolRequest.h"

#include "protocol/CommandCodes.h"
#include "protocol/NetworkForm.h"
#include "tests/support/Hex.h"
#include "tests/support/ScriptedLink.h"

#include <gtest/gtest.h>

using testsupport::FromHex;
using testsupport::ScriptedLink;

namespace {

ToolReply ReplyOf(const std::string& hex, bool relayed)
{
    std::array<std::uint8_t, REQUEST_BUFFER_SIZE> buf{};
    const auto bytes = FromHex(hex);
    std::copy(bytes.begin(), bytes.end(), buf.begin());
    return ToolReply(buf, !bytes.empty(), relayed);
}

} // namespace

TEST(ToolRequest, FormChosenAtEachRequest)
{
    ScriptedLink link;
    link.Expect("03 05 12 00", "05 05 03 AA")                   // form 1: direct
        .Expect("06 FF 47 03 05 12 00", "06 05 05 03 AA");     // form 0: relayed to DID 255
    std::int32_t form = NET_FORM_5XX_6XXE;
    ToolRequester requester(link, [&] { return form; });
    const std::uint8_t zero[] = {0};
    ToolReply direct = requester.Send(5, CMD_READ_PARAMETERS, zero);
    form = NET_FORM_318E;
    ToolReply relayed = requester.Send(5, CMD_READ_PARAMETERS, zero);
    EXPECT_TRUE(link.Done());
    // Both read by the same direct-form positions.
    for (const ToolReply* r : {&direct, &relayed}) {
        EXPECT_TRUE(r->Good(RSP_DATA, 3));
        EXPECT_EQ(r->At(1), 5);
        EXPECT_EQ(r->At(3), 0xAA);
    }
    EXPECT_FALSE(direct.Relayed());
    EXPECT_TRUE(relayed.Relayed());
}

TEST(ToolRequest, PositionsOnlyAsFarAsTheReplyReaches)
{
    // LEN 6 direct: positions up to 4 (LEN - 2); the bytes behind (XOR, SUM, stale) are not read.
    ToolReply direct = ReplyOf("06 01 03 11 22 33 44", false);
    EXPECT_TRUE(direct.Reaches(4));
    EXPECT_FALSE(direct.Reaches(5));
    EXPECT_EQ(direct.At(5), 0);
    EXPECT_EQ(direct.Be16(3), 0x1122);
    EXPECT_TRUE(direct.Good(RSP_DATA, 4));
    EXPECT_FALSE(direct.Good(RSP_DATA, 5));
    // Relayed, position p sits at p + 1 and must reach LEN - 2 there.
    ToolReply relayed = ReplyOf("06 05 01 03 11 22 33", true);
    EXPECT_TRUE(relayed.Reaches(3));
    EXPECT_FALSE(relayed.Reaches(4));
    EXPECT_EQ(relayed.At(3), 0x11);
    // No reply, and a LEN too small to hold even a code.
    EXPECT_FALSE(ReplyOf("", false).Came());
    EXPECT_EQ(ReplyOf("", false).Code(), 0);
    EXPECT_EQ(ReplyOf("03 01 03", false).Code(), 0);
    EXPECT_FALSE(ReplyOf("00 01 03", false).Came());
}

TEST(ToolRequest, NetworkControllersAreAlwaysAddressedDirectly)
{
    ScriptedLink link;
    link.Expect("04 02 29 00 40", "05 02 03 01");
    ToolRequester requester(link, [] { return NET_FORM_318E; }, 2);
    const std::uint8_t range[] = {0, 64};
    EXPECT_TRUE(requester.SendDirect(2, CMD_MCU_READ_NODE_TABLE, range).Good(RSP_DATA, 3));
    EXPECT_TRUE(link.Done());
}

TEST(ToolRequest, SilenceIsNoReply)
{
    ScriptedLink link;
    link.Expect("02 07 1C");
    ToolRequester requester(link, [] { return NET_FORM_5XX_6XXE; });
    ToolReply r = requester.Send(7, CMD_READ_HELP_CODES);
    EXPECT_FALSE(r.Came());
    EXPECT_FALSE(r.Good(RSP_ACK));
}
