// The simulated nodes on their own: request body in, reply body out.

#include "protocol/CommandCodes.h"
#include "protocol/ControllerRequest.h"
#include "sim/SimConstants.h"
#include "sim/SimDoorController.h"
#include "sim/SimDoorEvent.h"
#include "sim/SimNetworkController.h"
#include "tests/support/Hex.h"

#include <gtest/gtest.h>

#include <memory>

using testsupport::FromHex;
using testsupport::ToHex;

namespace {

// The body starts with the DID and has no LEN or checksums, so these tests see the node's own
// answer before any framing. A node that keeps quiet yields an empty string.
std::string Ask(SimNode& node, const std::string& bodyHex)
{
    const auto body = FromHex(bodyHex);
    return ToHex(node.Answer(body.data(), body.size()));
}

} // namespace

TEST(SimDoorEvent, LayoutAndDate)
{
    // source, s m h weekday d m y, detail, user high/low, duty type << 5, 0, attendance bit, 0...
    EXPECT_EQ(ToHex(MakeDoorEventData(SIM_EVENT_TIME)),
              "01 0F 1E 08 06 11 05 18 00 04 D2 00 00 00 00 00 00 00 00 00 00 00 00 00");
    // The weekday is worked out from the date: the 1 passed in comes out as 06, Friday, counting
    // from Sunday = 1.
    platform::LocalTime t{2008, 2, 29, 23, 59, 58, 0, 1};   // a Friday; the weekday given is wrong
    SimDoorEvent e;
    e.source = 2;
    e.detail = 0x11;
    e.user = 0xBEEF;
    // Shifted left by five, 7 becomes E0, the byte after the user's BE EF.
    e.dutyType = 7;
    e.notForAttendance = true;
    EXPECT_EQ(ToHex(MakeDoorEventData(t, e)),
              "02 3A 3B 17 06 1D 02 08 11 BE EF E0 00 01 00 00 00 00 00 00 00 00 00 00");
    // An impossible date is written as given, with the weekday the caller gave.
    platform::LocalTime bad{2024, 13, 40, 8, 0, 0, 0, 3};
    // Month 13 and day 40 have no weekday to work out, so the caller's 3 stays in byte 4.
    const auto d = MakeDoorEventData(bad);
    EXPECT_EQ(d[6], 13);
    EXPECT_EQ(d[5], 40);
    EXPECT_EQ(d[4], 3);

    EXPECT_EQ(SimWeekdayOf(2024, 5, 17), 6);
    EXPECT_EQ(SimWeekdayOf(2000, 1, 1), 7);
    // 2006 is no leap year, so the 29th of February does not exist and the result is 0; 2000 is
    // one, although it is a century year.
    EXPECT_EQ(SimWeekdayOf(2006, 2, 29), 0);
    EXPECT_EQ(SimWeekdayOf(2000, 2, 29), 3);
}

TEST(SimDoorController, AnswersByCommand)
{
    SimDoorController door(SIM_DOOR_NODE);
    struct Case {
        const char* name;
        const char* request;
        const char* reply;
    };
    // An unknown command gets 02 when sent to node 1 but no answer when sent to FF, while a known
    // one sent to FF is answered under the node's own number. The delete commands carry 44 45 4C,
    // the letters DEL, and are refused without all three.
    const Case cases[] = {
        {"poll in forms 2, 3", "01 41", "01 01"},
        {"delete without event", "01 37 44 45 4C", "01 01"},
        {"delete of forms 2, 3", "01 40 44 45 4C", "01 01"},
        {"delete without DEL", "01 37 44 45", "01 02"},
        {"clock of the other types", "01 23 00 00 00 01 01 01 18", "01 02"},
        {"clock too long", "01 28 00 00 00 01 01 01 18 00", "01 02"},
        {"unknown command", "01 7F", "01 02"},
        {"unknown command to everyone", "FF 7F", ""},
        {"parameters too short", "01 20 01 03", "01 02"},
        {"anti-passback block", "01 5A", "01 03 01 00 00 13 14 00 00 00 00"},
        {"a day beyond Saturday", "01 18 07 01", "01 02"},
        {"DELALL", "01 2D 44 45 4C 41 4C 4C", "01 01"},
        {"read parameters to everyone", "FF 12",
         "01 03 01 03 00 03 00 01 02 00 00 00 00 00 00 00 00 00 00 00 00 00 00 72 A5 00"},
        {"no DID and CTL", "01", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Ask(door, c.request), c.reply) << c.name;
    // Both clock requests above were refused, one for its command and one for its length, so none
    // counts.
    EXPECT_EQ(door.ClockSets(), 0);
    // Commands 37 and 40 with a full DEL count even with no event stored; the short one and DELALL
    // do not.
    EXPECT_EQ(door.Deletes(), 2);

    door.SetParameterBlock(FromHex("01 13"));
    EXPECT_EQ(Ask(door, "01 12"), "01 03 01 13") << "a test may give its own block";
    door.PushEvent(std::vector<std::uint8_t>(300, 0xAB));
    // The 2 stands for DID and code, which come before the data.
    EXPECT_EQ(FromHex(Ask(door, "01 25")).size(), 2 + SIM_REPLY_MAX_DATA) << "cut to what a frame holds";
}

TEST(SimDoorController, AltTypes)
{
    // These types say "no event" with 04 instead of 01 and take the clock with 23 instead of 28,
    // so the same seven bytes are accepted once and refused once.
    for (int type : {9, 10, 11, 16}) {
        SimDoorController door(4, type);
        EXPECT_TRUE(door.UsesAltCommands());
        EXPECT_EQ(Ask(door, "04 25"), "04 04") << type;
        EXPECT_EQ(Ask(door, "04 23 01 02 03 04 05 06 07"), "04 01") << type;
        EXPECT_EQ(Ask(door, "04 28 01 02 03 04 05 06 07"), "04 02") << type;
    }
    // 8 and 17 lie right beside types of the other group, which catches a comparison that is off
    // by one.
    for (int type : {0, 7, 8, 17}) EXPECT_FALSE(SimDoorController(4, type).UsesAltCommands()) << type;
}

TEST(SimNetworkController, RelayAndOwnCommands)
{
    SimNetworkController net(SIM_NET_NODE);
    auto a = std::make_shared<SimDoorController>(7);
    auto b = std::make_shared<SimDoorController>(9, 9);
    net.AttachSubNode(a);
    net.AttachSubNode(b);
    struct Case {
        const char* name;
        const char* request;
        const char* reply;
    };
    // The request's inner length counts DID, CTL and data, so 02 for 07 25. The reply's inner
    // length is two higher than its DID, code and data, so 04 for 07 01, and it stands where a
    // direct reply has the controller's number.
    const Case cases[] = {
        {"relayed poll", "02 47 02 07 25", "04 07 01"},
        {"relayed poll, type 9", "02 47 02 09 25", "04 09 04"},
        {"relayed to everyone", "FF 47 02 07 25", "04 07 01"},
        {"no such sub-node", "02 47 02 08 25", ""},
        {"no such sub-node, to everyone", "FF 47 02 08 25", ""},
        {"inner length too short", "02 47 01 07 25", "02 02"},
        {"inner length too long", "02 47 03 07 25", "02 02"},
        {"a byte past the inner length is not handed on", "02 47 02 07 25 00", "04 07 01"},
        {"inner request without CTL", "02 47 01 07", "02 02"},
        {"own poll: the status frame, 0x33 at frame byte 6", "02 25", "02 03 00 00 33 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
        {"own delete", "02 37 44 45 4C", "02 01"},
        {"stop scan", "02 30", "02 01"},
        {"start scan", "02 2F", "02 01"},
        {"node table, channels 1..3", "FF 29 01 03", "02 03 00 01 00"},
        {"node table past channel 63", "FF 29 3F 02", "02 02"},
        {"unknown command", "02 5A", "02 02"},
        {"unknown command to everyone", "FF 5A", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Ask(net, c.request), c.reply) << c.name;
    // The relayed poll, the one sent to FF and the one with a surplus byte reach sub-node 7; a
    // wrong inner length is refused before the relay.
    EXPECT_EQ(a->Polls(), 3);
    EXPECT_EQ(net.ScanStops(), 1);
    EXPECT_EQ(net.ScanStarts(), 1);
    // The start came after the stop in the table, so scanning is on at the end.
    EXPECT_TRUE(net.Scanning());

    net.SetChannelType(5, SIM_CHANNEL_TYPE_318);
    net.SetChannelType(64, 1);   // no such channel: ignored
    // Without a start channel and a count the whole table comes back.
    const auto table = FromHex(Ask(net, "FF 29"));
    ASSERT_EQ(table.size(), 2 + SIM_CHANNELS);
    // The table follows DID and code, so channel n is at 2 + n; channel 2 is the controller
    // itself.
    EXPECT_EQ(table[2 + 2], SIM_CHANNEL_TYPE_318);
    EXPECT_EQ(table[2 + 5], SIM_CHANNEL_TYPE_318);
}

TEST(SimNetworkController, RelayedBroadcastReachesEverySubNode)
{
    // How the engine sets the readers' clocks in form 0: [k][47][9][255][28][7 bytes].
    SimNetworkController net(SIM_NET_NODE);
    auto a = std::make_shared<SimDoorController>(7);
    auto b = std::make_shared<SimDoorController>(8);
    net.AttachSubNode(a);
    net.AttachSubNode(b);
    // Inner length 09 is FF, 28 and seven clock bytes. Both sub-nodes set their clocks, but only
    // one reply, that of node 7, comes back.
    EXPECT_EQ(Ask(net, "02 47 09 FF 28 0F 1E 08 06 11 05 18"), "04 07 01");
    EXPECT_EQ(a->ClockSets(), 1);
    EXPECT_EQ(b->ClockSets(), 1);
    EXPECT_EQ(ToHex(b->Clock().data(), 7), "0F 1E 08 06 11 05 18");
}

// The 318's sub-node states: derived from what is attached (0 there, 0x83 failing where
// nothing is), a state set in its place; a wrong shape is refused. A door controller's 537HL
// units: the bits of units 1..8 and 9..16, then sixteen states.
TEST(SimNetworkController, ChannelStatusAndHlUnits)
{
    SimNetworkController net(9);
    auto door = std::make_shared<SimDoorController>(3);
    net.AttachSubNode(door);
    net.AttachSubNode(std::make_shared<SimDoorController>(130));
    net.SetSubNodeState(4, 0x80);
    // The request gives the first sub-node and a count, here 2 to 5: nothing at 2, the door at 3,
    // the state set for 4, nothing at 5.
    EXPECT_EQ(Ask(net, "09 27 02 04"), "09 03 83 00 80 83");
    EXPECT_EQ(Ask(net, "09 27 80 04"), "09 03 83 83 00 83");
    EXPECT_EQ(net.Answer(FromHex("09 27 00 80").data(), 4).size(), 2u + 128u);
    net.ClearSubNodeState(4);
    // With the set state gone, 4 falls back to 83, since nothing is attached there.
    EXPECT_EQ(Ask(net, "09 27 04 01"), "09 03 83");
    // The shapes refused are no range at all, no count, a count of 0, and two states from 255 on,
    // which would run past the last number.
    for (const char* bad : {"09 27", "09 27 00", "09 27 00 00", "09 27 FF 02"}) EXPECT_EQ(Ask(net, bad), "09 02") << bad;

    EXPECT_EQ(Ask(*door, "03 15"), "03 03 00 00 00 " + ToHex(std::vector<std::uint8_t>(16, 0)));
    door->HlUnits().Set(1);
    // Unit 10 is the second bit of the second byte, hence 02, and its state 83 is the tenth of the
    // sixteen. The relayed reply has length 17, which is 21 body bytes plus 2.
    door->HlUnits().Set(10, 0x83);
    door->HlUnits().Set(17);   // no such unit
    EXPECT_EQ(Ask(net, "09 47 02 03 15"),
              "17 03 03 00 01 02 00 00 00 00 00 00 00 00 00 83 00 00 00 00 00 00");
    EXPECT_EQ(Ask(*door, "03 15 00"), "03 02");
    door->HlUnits().faultNoReply = true;
    EXPECT_EQ(Ask(*door, "03 15"), "");
}
