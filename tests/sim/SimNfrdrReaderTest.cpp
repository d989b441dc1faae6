// The simulated network reader on its own (request body in, reply body out), and pelox-sim's
// command line putting readers on the line (forms 2, 3) and behind a 318 (form 0).

#include "sim/SimInstallation.h"
#include "sim/SimLine.h"
#include "sim/SimNfrdrReader.h"
#include "sim/SimOptions.h"
#include "tests/support/Hex.h"

#include <gtest/gtest.h>

#include <sstream>

using testsupport::FromHex;
using testsupport::ToHex;

namespace {

// Hands the node a bare body, without 7E, LEN and checksums, and gives the reply body back as hex.
std::string Ask(SimNode& node, const std::string& bodyHex)
{
    const auto body = FromHex(bodyHex);
    return ToHex(node.Answer(body.data(), body.size()));
}

// Splits at whitespace only; there is no quoting, so an argument cannot contain a blank.
std::vector<std::string> Words(const std::string& s)
{
    std::istringstream in(s);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// DID, RSP_DATA, then [0] 0, node, kind 7, door 1, options 0x91, the five times, offset 0,
// 13 bytes 0, the password 01234 with its last nibble 0.
const std::string PARAMETERS_12 = "0C 03 00 0C 07 01 91 01 F4 01 2C 00 C8 03 E8 00 32 00 00 " +
                                  ToHex(std::vector<std::uint8_t>(13, 0)) + " 01 23 40";

TEST(SimNfrdrReader, AnswersItsCommandsByteForByte)
{
    SimNfrdrReader r(12);
    struct Case {
        const char* name;
        const char* request;
        std::string reply;
    };
    // The cases share one reader and depend on their order. After the three switches the last
    // status byte falls from 50 to 00 and the fourth data byte rises from 00 to 80. The
    // renumbering to 0x14 is still acknowledged as 12, and the next request has to be addressed to
    // 20.
    const Case cases[] = {
        {"parameters with the spare byte", "0C 20 00", PARAMETERS_12},
        {"parameters without it", "0C 20", PARAMETERS_12},
        {"a quiet status", "0C 2B", "0C 03 00 00 00 00 00 50"},
        {"door opened", "0C 2D", "0C 01"},
        {"output on", "0C 31", "0C 01"},
        {"armed", "0C 33", "0C 01"},
        {"the status of all three", "0C 2B", "0C 03 00 00 00 80 00 00"},
        {"door time 6 s", "0C 24 02 58", "0C 01"},
        {"password 98765", "0C 2A 98 76 50", "0C 01"},
        {"offset", "0C 45 AB CD", "0C 01"},
        {"a time of one byte", "0C 25 01", "0C 02"},
        {"a switch with data", "0C 2C 00", "0C 02"},
        {"unknown command", "0C 41", "0C 02"},
        {"renumbered: acknowledged as 12", "0C 21 14", "0C 01"},
        {"answers as 20 at once", "14 22 09", "14 01"},
    };
    for (const auto& c : cases) EXPECT_EQ(Ask(r, c.request), c.reply) << c.name;
    const auto s = r.Snapshot();
    EXPECT_EQ(r.Number(), 20);
    EXPECT_EQ(s.door, 9);
    // 0x0258 is 600, in units of 10 ms for the 6 s.
    EXPECT_EQ(s.times[0], 600);
    // The digits are packed one per nibble, 98 76 5, and the last nibble is filler.
    EXPECT_EQ(s.password, 98765u);
    EXPECT_EQ(s.cardOffset, 0xABCD);
    EXPECT_FALSE(s.doorClosed || s.outputOff);
    EXPECT_TRUE(s.armed);
    // The accepted settings 24, 2A, 45, 21 and 22 count as writes; the switches 2D, 31 and 33 and
    // the refused requests do not.
    EXPECT_EQ(s.writes, 5);
}

TEST(SimNfrdrReader, Faults)
{
    SimNfrdrReader r(12);
    r.faultRefuseWrite = 4;
    EXPECT_EQ(Ask(r, "0C 23 00"), "0C 01");
    EXPECT_EQ(Ask(r, "0C 24 00 64"), "0C 02");
    // The refused write leaves the door time at 500, the 01 F4 of the parameter block.
    EXPECT_EQ(r.Snapshot().times[0], 500);
    r.faultShortParameters = true;
    // The options byte is 00 here because the 23 00 above was accepted, and the final 01 is the
    // high byte of the time 500, cut off by the fault.
    EXPECT_EQ(Ask(r, "0C 20 00"), "0C 03 00 0C 07 01 00 01");   // 6 data bytes: LEN 10
    r.faultShortParameters = false;
    r.kind = 6;
    // A byte takes three characters in the hex text, so offset 12 is body byte 4, the kind.
    EXPECT_EQ(Ask(r, "0C 20 00").substr(12, 2), "06");
    r.faultNoReply = true;
    EXPECT_EQ(Ask(r, "0C 2B"), "");
}

TEST(SimNfrdrReader, OnTheCommandLine)
{
    SimOptions o;
    std::string error;
    ASSERT_TRUE(ParseSimOptions(Words("--port COM1 --form 2 --nfrdr 12 --nfrdr 13"), o, error)) << error;
    EXPECT_EQ(o.form, 2);
    // The second number is -1 for a reader directly on the line; behind a 318 the pair is
    // controller, reader.
    EXPECT_EQ(o.nfrdrs, (std::vector<SimAddress>{{12, -1}, {13, -1}}));
    {
        SimLine line;
        SimInstallation sim(line, o);
        ASSERT_TRUE(sim.Nfrdr({12, -1}));
        EXPECT_TRUE(sim.OnLine(13));
    }
    ASSERT_TRUE(ParseSimOptions(Words("--port COM1 --form 0 --node 9 --nfrdr 9/12"), o, error)) << error;
    {
        SimLine line;
        SimInstallation sim(line, o);
        ASSERT_TRUE(sim.Nfrdr({9, 12}));
        // Reader 12 is reached only through controller 9, so the line itself does not know it.
        EXPECT_FALSE(sim.OnLine(12));
    }
    ASSERT_TRUE(ParseSimOptions(Words("--port COM1 --form 3 --node 1 --nfrdr 12 --events 1:2"), o, error)) << error;

    // These break the pairing of form and address, such as a 9/12 in form 2 or a plain 12 in form
    // 0, name a controller that is not given, use a number twice, or leave the line with no node.
    for (const char* bad : {"--port COM1 --form 1 --node 1 --nfrdr 12", "--port COM1 --form 2 --nfrdr 9/12",
                            "--port COM1 --form 0 --node 9 --nfrdr 12", "--port COM1 --form 0 --node 9 --nfrdr 8/12",
                            "--port COM1 --form 2 --node 12 --nfrdr 12", "--port COM1 --form 2 --nfrdr 12 --nfrdr 12",
                            "--port COM1 --form 0 --node 9 --sub 9/12 --nfrdr 9/12", "--port COM1 --form 4 --node 1",
                            "--port COM1 --form 2"})
        EXPECT_FALSE(ParseSimOptions(Words(bad), o, error)) << bad;
    EXPECT_NE(SimUsage().find("--nfrdr"), std::string::npos);
}

} // namespace
