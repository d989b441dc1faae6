// pelox-sim's command line and its stdin commands.

#include "sim/SimConsole.h"
#include "sim/SimConstants.h"
#include "sim/SimInstallation.h"
#include "sim/SimLine.h"
#include "sim/SimOptions.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Checks the simulator's command line and its stdin commands without opening a port or a pty.
// Words cuts a line at white space, so no argument can hold a blank and an empty line gives no
// arguments. ParseSimOptions turns the words into a SimOptions or an error text, and
// SimInstallation builds the simulated devices from those options on a SimLine. RunSimCommand then
// works on that installation, so the console test reads its effects back from the line and from
// the door controller.
std::vector<std::string> Words(const std::string& s)
{
    std::istringstream in(s);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

} // namespace

// One SimOptions and one error string serve all the parses here, so the checks also depend on a
// parse not keeping entries from the one before.
TEST(SimOptions, GoodCommandLines)
{
    SimOptions o;
    std::string error;
    ASSERT_TRUE(ParseSimOptions(Words("--port COM1 --node 1 --node 5:type=9 --events 1:3 --form 1"), o, error))
        << error;
    EXPECT_EQ(o.port, "COM1");
    EXPECT_EQ(o.form, 1);
    ASSERT_EQ(o.nodes.size(), 2u);
    EXPECT_EQ(o.nodes[1].number, 5);
    EXPECT_EQ(o.nodes[1].type, 9);
    ASSERT_EQ(o.events.size(), 1u);
    // A second part of -1 marks a device directly on the line; a device behind a network
    // controller has its own number there, as in {2, 9} below.
    EXPECT_EQ(o.events[0].at, (SimAddress{1, -1}));
    EXPECT_EQ(o.events[0].count, 3);

    // Options are accepted as "--name value" and as "--name=value", in any order.
    ASSERT_TRUE(ParseSimOptions(Words("--form=0 --port=COM255 --node 2 --sub 2/7 --sub 2/9:type=17 --events 2/9:1"),
                                o, error))
        << error;
    EXPECT_EQ(o.form, 0);
    ASSERT_EQ(o.subs.size(), 2u);
    EXPECT_EQ(o.subs[1].number, 9);
    EXPECT_EQ(o.subs[1].type, 17);
    // The first parse left an event for {1, -1}. Finding 2/9 at index 0 shows that the list was
    // emptied and not appended to.
    EXPECT_EQ(o.events[0].at, (SimAddress{2, 9}));
    EXPECT_EQ(o.panel, "");

    ASSERT_TRUE(ParseSimOptions(Words("--port COM1 --node 1 --panel COM2"), o, error)) << error;
    EXPECT_EQ(o.panel, "COM2");

    // Fingerprint readers, with their firmware.
    ASSERT_TRUE(ParseSimOptions(Words("--port COM1 --node 5:type=5:fw=36 --node 6:type=15"), o, error)) << error;
    EXPECT_EQ(o.nodes[0].firmware, 36);
    // Node 6 names no firmware and gets the default for readers.
    EXPECT_EQ(o.nodes[1].firmware, SIM_FP_FIRMWARE);
    {
        // The line is declared before the installation built on it, so it is destroyed after it.
        SimLine line;
        SimInstallation readers(line, o);
        ASSERT_TRUE(readers.Reader({5, -1}));
        EXPECT_EQ(readers.Reader({5, -1})->Firmware(), 36);
        // An address that holds a reader gives null when asked for as a door controller.
        EXPECT_FALSE(readers.Door({5, -1}));
    }
    ASSERT_TRUE(ParseSimOptions(Words("--port COM1 --form 0 --node 2 --sub 2/9:type=8:fw=70"), o, error)) << error;
    EXPECT_EQ(o.subs[0].firmware, 70);

    // 0 and 254 are the lowest and highest node numbers; 255 is among the refused lines below.
    ASSERT_TRUE(ParseSimOptions(Words("--node 0 --port COM3 --node 254"), o, error)) << error;
    // Help is accepted without the port and node that are otherwise required.
    ASSERT_TRUE(ParseSimOptions(Words("--help"), o, error));
    EXPECT_TRUE(o.help);
}

// RCU modules behind a 318 answer their parameters by relay.
TEST(SimOptions, RcuModulesBehindA318)
{
    SimOptions o;
    std::string error;
    ASSERT_TRUE(ParseSimOptions(Words("--port COM1 --form 0 --node 9 --sub 9/3 --rcu 9/7:type=5 --rcu 9/8"), o, error))
        << error;
    ASSERT_EQ(o.rcus.size(), 2u);
    EXPECT_EQ(o.rcus[0].number, 7);
    EXPECT_EQ(o.rcus[0].type, 5);
    // A module given without a type gets type 0.
    EXPECT_EQ(o.rcus[1].type, 0);
}

// 537HL units on a door controller on the line (form 1) or behind a 318 (form 0).
TEST(SimOptions, HlUnitsOnDoorControllers)
{
    SimOptions o;
    std::string error;
    ASSERT_TRUE(ParseSimOptions(Words("--port COM1 --node 4:type=13 --hl 4:1,10=131 --hl=4:16"), o, error)) << error;
    // A comma list becomes one entry per unit, and a repeated --hl adds to them: units 1, 10 and
    // 16, in that order.
    ASSERT_EQ(o.hl.size(), 3u);
    EXPECT_EQ(o.hl[1].at, (SimAddress{4, -1}));
    EXPECT_EQ(o.hl[1].unit, 10);
    EXPECT_EQ(o.hl[1].state, 131);
    {
        SimLine line;
        SimInstallation sim(line, o);
        const auto reply = sim.Door({4, -1})->HlUnits().Answer(4, 0);
        // Five leading bytes, then one state byte for each of the 16 possible units.
        ASSERT_EQ(reply.size(), 21u);
        // Units present, one bit each, low byte first. Unit 1 is bit 0, giving 0x01; units 10 and
        // 16 are bits 1 and 7 of the second byte, 0x02 + 0x80 = 0x82.
        EXPECT_EQ(reply[3], 0x01);
        EXPECT_EQ(reply[4], 0x82);
        // States are stored from unit 1, so unit 10 is at index 9.
        EXPECT_EQ(reply[5 + 9], 131);
    }
    ASSERT_TRUE(ParseSimOptions(Words("--port COM1 --form 0 --node 9 --sub 9/31 --hl 9/31:2"), o, error)) << error;
    EXPECT_EQ(o.hl[0].at, (SimAddress{9, 31}));
}

TEST(SimOptions, BadCommandLinesAreRefused)
{
    const char* const bad[] = {
        "",                                          // nothing
        "--node 1",                                  // no port
        "--port COM1",                               // no node
        "--port COM0 --node 1",
        "--port COM256 --node 1",
        "--port COM01 --node 1",
        "--port /dev/ttyS0 --node 1",
        "--port COM1 --node 255",                    // 255 addresses everyone
        "--port COM1 --node -1",
        "--port COM1 --node 1x",
        "--port COM1 --node 1 --node 1",
        "--port COM1 --node 1:type=18",
        "--port COM1 --node 1:kind=3",
        "--port COM1 --node 1:type=0:fw=36",         // firmware only for a reader
        "--port COM1 --node 1:type=5:fw=256",
        "--port COM1 --node 1:type=5:fw=",
        "--port COM1 --node 1 --form 4",
        "--port COM1 --node 1 --events 2:1",         // no such node
        "--port COM1 --node 1 --events 1:0",
        "--port COM1 --node 1 --events 1:10001",
        "--port COM1 --node 1 --events 1",
        "--port COM1 --node 1 --sub 1/7",            // --sub needs form 0
        "--port COM1 --form 0 --node 2 --sub 3/7",   // no network controller 3
        "--port COM1 --form 0 --node 2 --sub 2/0",
        "--port COM1 --form 0 --node 2 --sub 2/7 --sub 2/7",
        "--port COM1 --form 0 --node 2 --events 2:1",   // a network controller stores no events
        "--port COM1 --node 1 --rcu 1/7",            // --rcu needs form 0
        "--port COM1 --form 0 --node 2 --rcu 2/7:type=3",
        "--port COM1 --form 0 --node 2 --sub 2/7 --rcu 2/7",
        "--port COM1 --node 1 --hl 2:1",             // no such node
        "--port COM1 --node 1 --hl 1:0",
        "--port COM1 --node 1 --hl 1:17",
        "--port COM1 --node 1 --hl 1:1=256",
        "--port COM1 --node 1 --hl 1:1,",
        "--port COM1 --node 1 --hl 1",
        "--port COM1 --form 0 --node 2 --hl 2:1",    // a network controller has no units
        "--port COM1 --node 1 --panel COM1",          // the panel needs a port of its own
        "--port COM1 --node 1 --panel COM0",
        "--port COM1 --node 1 --panel ttyS1",
        "--port COM1 --node 1 --verbose",
        "--port COM1 --node",                        // value missing
    };
    for (const char* line : bad) {
        // Fresh for each line, so an error text from an earlier line cannot satisfy the check for
        // a message.
        SimOptions o;
        std::string error;
        EXPECT_FALSE(ParseSimOptions(Words(line), o, error)) << "'" << line << "'";
        EXPECT_FALSE(error.empty()) << "'" << line << "'";
    }
}

TEST(SimConsole, Commands)
{
    SimOptions o;
    std::string error;
    ASSERT_TRUE(ParseSimOptions(Words("--port COM1 --form 0 --node 2 --sub 2/7"), o, error)) << error;
    SimLine line;
    SimInstallation sim(line, o);
    auto door = sim.Door({2, 7});
    ASSERT_TRUE(door);
    EXPECT_FALSE(sim.Door({2, -1})) << "a network controller is no door controller";

    struct Case {
        const char* command;
        const char* answer;
    };
    // The cases run in order on one installation: the number after "ok" is the count of events
    // waiting, so moving or adding an event line changes later answers. Hex digits may be run
    // together or parted by blanks and tabs, but must make whole bytes.
    const Case cases[] = {
        {"", ""},
        {"# a comment", ""},
        {"event 2/7", "ok 1"},
        {"event 2/7 01 1F1E\t08", "ok 2"},
        {"pending 2/7", "ok 2"},
        {"event 2/8", "error: no door controller at 2/8"},
        {"event 2/7 0G", "error: not hex: 0G"},
        {"event 2/7 123", "error: not hex: 123"},
        {"fault 2 slow 3 10", "ok"},
        {"fault 7 silence", "error: no node 7 on the line"},
        {"fault 2 sticky", "error: unknown fault sticky"},
        {"fault 2 badsum 0", "error: times: 1 .. 1000000"},
        {"fault 2 slow 1 60001", "error: gap: 0 .. 60000 ms"},
        {"reset", "error: unknown command reset"},
    };
    for (const auto& c : cases) EXPECT_EQ(RunSimCommand(sim, c.command, SIM_EVENT_TIME), c.answer) << c.command;
    // Refused fault commands for node 2 came after "slow 3 10"; its values still stand, so a
    // refused command leaves the fault as it was.
    EXPECT_EQ(line.Fault(2).kind, SimFaultKind::SlowBytes);
    EXPECT_EQ(line.Fault(2).times, 3);
    EXPECT_EQ(line.Fault(2).gap, std::chrono::milliseconds(10));
    EXPECT_EQ(RunSimCommand(sim, "fault 2 none", SIM_EVENT_TIME), "ok");
    EXPECT_EQ(line.Fault(2).kind, SimFaultKind::None);

    // The realistic event is the one MakeDoorEventData builds for `now`; given bytes go as they are.
    const auto reply = door->Answer(std::vector<std::uint8_t>{7, 0x25}.data(), 2);
    ASSERT_EQ(reply.size(), 2 + SIM_EVENT_DATA_SIZE);
    EXPECT_EQ(reply[1], SIM_EVENT_CODE);
    // Index 2 skips the DID and the code; data byte 5 is the day of the month, 17.
    EXPECT_EQ(reply[2 + 5], 17);
    std::string big = "event 2/7";
    // One byte too many: LEN is a single byte that also counts DID, code, XOR and SUM, so 255 - 4
    // = 251 bytes of data fit.
    for (int i = 0; i < 252; ++i) big += " 00";
    EXPECT_EQ(RunSimCommand(sim, big, SIM_EVENT_TIME), "error: more than 251 bytes");
}
