// The simulated 318's own memory and the faults by command: configuration, clock, points,
// both program images with their refusals, and what each new fault does to a reply.

#include "protocol/CommandCodes.h"
#include "protocol/ControllerRequest.h"
#include "sim/SimNetworkController.h"
#include "sim/SimReplyFrame.h"
#include "tests/support/Hex.h"

#include <gtest/gtest.h>

using testsupport::FromHex;
using testsupport::ToHex;

namespace {

// The reply body (DID, code, data) to a request body given as hex.
std::string Ask(SimNetworkController& net, const std::string& bodyHex)
{
    const auto body = FromHex(bodyHex);
    return ToHex(net.Answer(body.data(), body.size()));
}

std::string Block(const char* cmd, unsigned offset, unsigned k, const char* byteHex)
{
    std::string s = std::string("09 ") + cmd + " " + ToHex(std::vector<std::uint8_t>{static_cast<std::uint8_t>(offset >> 8),
                                                                                     static_cast<std::uint8_t>(offset),
                                                                                     static_cast<std::uint8_t>(k)});
    for (unsigned i = 0; i < k; ++i) s += std::string(" ") + byteHex;
    return s;
}

TEST(Sim318Memory, ConfigurationClockAndPoints)
{
    SimNetworkController net(9);
    EXPECT_EQ(Ask(net, "09 26"), "09 03 09 01 28 00 32 3C 1E 00 00 00 00 00 00 73 F3");
    EXPECT_EQ(Ask(net, "09 46 21 02 0A 00 0B 0C 0D 00 00 00 00 00 00 7A F3"), "09 01");
    EXPECT_EQ(Ask(net, "09 46 21"), "09 02");
    EXPECT_EQ(net.Number(), 9);   // the written node id does not move it
    EXPECT_EQ(Ask(net, "09 26"), "09 03 21 02 0A 00 0B 0C 0D 00 00 00 00 00 00 7A F3");

    // Monday 2 March 2026 12:00:00, sent with a wrong weekday: it comes back as the 318 counts.
    EXPECT_EQ(Ask(net, "09 44 00 00 0C 07 02 03 1A"), "09 01");
    const std::string clock = Ask(net, "09 24");
    EXPECT_TRUE(clock == "09 03 00 00 0C 02 02 03 1A" || clock == "09 03 01 00 0C 02 02 03 1A") << clock;

    const std::string record = ToHex(std::vector<std::uint8_t>(40, 0x45));
    EXPECT_EQ(Ask(net, "09 42 01 07 " + record), "09 01");
    EXPECT_EQ(Ask(net, "09 22 01 07"), "09 03 " + record);
    EXPECT_EQ(Ask(net, "09 22 02 07"), "09 02");
    EXPECT_EQ(Ask(net, "09 42 01 07 45"), "09 02");
    EXPECT_EQ(Ask(net, "09 32"), "09 01");
    EXPECT_EQ(net.Memory().KeptMessages(), 0u);
}

TEST(Sim318Memory, ProgramImageArmedFilledConfirmedAndSummed)
{
    SimNetworkController net(9);
    EXPECT_EQ(Ask(net, "09 4E"), "09 02");                  // not armed
    EXPECT_EQ(Ask(net, Block("3B", 0, 2, "11")), "09 02");
    EXPECT_EQ(Ask(net, "09 3A"), "09 01");
    EXPECT_EQ(Ask(net, "09 4E"), "09 01");
    EXPECT_EQ(Ask(net, "09 4F"), "09 02");                  // the other kind is not
    EXPECT_EQ(Ask(net, Block("3B", 0, 0, "11")), "09 02");  // k outside 1..80
    EXPECT_EQ(Ask(net, Block("3B", 0, 81, "11")), "09 02");
    EXPECT_EQ(Ask(net, Block("3B", 10300, 41, "11")), "09 02");   // past 10340
    EXPECT_EQ(Ask(net, Block("3B", 1, 2, "11")), "09 01");
    EXPECT_EQ(Ask(net, Block("4C", 1, 2, "12")), "09 02");  // not the write
    EXPECT_EQ(Ask(net, "09 39 00 03 01 A3"), "09 02");     // unconfirmed
    EXPECT_EQ(Ask(net, Block("4C", 1, 2, "11")), "09 01");
    EXPECT_EQ(Ask(net, Block("4C", 1, 2, "11")), "09 01");  // a repeated confirm
    // Byte 0 was never sent: it holds 0x81. 0x81 + 2 x 0x11 = 0xA3.
    EXPECT_EQ(Ask(net, "09 39 00 03 00 A4"), "09 02");
    EXPECT_TRUE(net.Memory().Installed(Sim318Program::Scan).empty());
    // A block that goes unconfirmed before the next: no finish.
    EXPECT_EQ(Ask(net, "09 2C"), "09 01");
    EXPECT_FALSE(net.Memory().SequenceRunning());
    EXPECT_EQ(Ask(net, Block("45", 0, 1, "22")), "09 01");
    EXPECT_EQ(Ask(net, Block("45", 1, 1, "22")), "09 01");
    EXPECT_EQ(Ask(net, Block("49", 1, 1, "22")), "09 01");
    EXPECT_EQ(Ask(net, "09 2B 00 02 00 44"), "09 02");
    EXPECT_EQ(Ask(net, "09 3A"), "09 01");   // scan again, from the start
    EXPECT_EQ(Ask(net, Block("3B", 1, 2, "11")), "09 01");
    EXPECT_EQ(Ask(net, Block("4C", 1, 2, "11")), "09 01");
    EXPECT_EQ(Ask(net, "09 39 00 03 00 A3"), "09 01");
    EXPECT_EQ(ToHex(net.Memory().Installed(Sim318Program::Scan)), "81 11 11");
    EXPECT_EQ(Ask(net, "09 39 00 03 00 A3"), "09 02");   // no longer armed
}

TEST(SimFault, ByCommandAndPoint)
{
    const auto read17 = FromHex("09 22 01 11");
    const auto read16 = FromHex("09 22 01 10");
    const auto clock = FromHex("09 24");
    SimFault silent{SimFaultKind::SilentFromPoint, -1, {}, -1, 17};
    EXPECT_TRUE(SimFaultApplies(silent, read17.data(), read17.size()));
    EXPECT_FALSE(SimFaultApplies(silent, read16.data(), read16.size()));
    EXPECT_FALSE(SimFaultApplies(silent, clock.data(), clock.size()));
    SimFault onClock{SimFaultKind::ErrorReply, 2, {}, CMD_MCU_READ_CLOCK, 0};
    EXPECT_TRUE(SimFaultApplies(onClock, clock.data(), clock.size()));
    EXPECT_FALSE(SimFaultApplies(onClock, read16.data(), read16.size()));

    const std::vector<std::uint8_t> data = FromHex("09 03 01 02 03");
    const std::vector<std::uint8_t> ack = FromHex("09 01");
    EXPECT_TRUE(BuildReplyFrame(data, SimFaultKind::SilentFromPoint, 1).empty());
    EXPECT_EQ(ToHex(BuildReplyFrame(data, SimFaultKind::ErrorReply, 1)), "7E 04 09 02 F4 FF");
    EXPECT_EQ(ToHex(BuildReplyFrame(ack, SimFaultKind::AckWithData, 1)), "7E 05 09 01 00 F7 01");
    EXPECT_EQ(ToHex(BuildReplyFrame(data, SimFaultKind::ShortData, 1)), ToHex(BuildReplyFrame(FromHex("09 03 01 02"), SimFaultKind::None, 1)));
}

} // namespace
