// CGsmChannel's conversation with its modem, on a scripted PeloxComm: the AT commands of a
// dial, the result judge, the hang-up, the framed exchange.

#include "server/dialup/CGsmChannel.h"
#include "server/road/LinkIndicator.h"
#include "server/dialup/ModemResultTexts.h"
#include "tests/dialup/GsmRig.h"
#include "tests/support/FakeClock.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace gsmfakes;
using std::chrono::milliseconds;

namespace {

// The record shows control characters as visible escapes, hence the doubled backslashes: the text
// holds a backslash and a letter, not a real CR or LF.
const std::string W_ATV0 = "W ATV0+CHUP\\r\\n";
const std::string W_CSNS = "W AT+CSNS=4\\r\\n";
// The escape goes out without a line end, unlike the AT commands around it.
const std::string W_ESCAPE = "W +++";
const std::string W_ATH = "W ATH\\r\\n";

TEST(GsmChannel, DialsWithTheSetUpCommandsAndConnects)
{
    GsmRig rig;
    rig.Modem(true);
    rig.At(MONDAY, 8, 30);
    ASSERT_TRUE(rig.Node().Dial(2));

    // The order matters: the port must be in raw mode for the AT commands and goes to framed mode
    // only once the modem has reported the connection. Each command is followed by a read of its
    // answer before the next is written.
    const std::vector<std::string> expected = {"Open 2", "Raw",  W_ATV0,  "R 100", W_CSNS,
                                               "R 100",  GSM_DIAL_LOGGED, "R 100", "Framed"};
    EXPECT_EQ(rig.comm->log, expected);
    EXPECT_TRUE(rig.Node().Connected());
    // The minute is counted from midnight: 8:30 gives 510.
    EXPECT_EQ(rig.Node().ConnectionMinute(), 8 * 60 + 30);
    EXPECT_EQ(rig.shell.Popups(), (std::vector<Popup>{{"GSM Auto Dialing... ", GSM_DIAL}}));
    EXPECT_EQ(rig.sleeper->Count(GSM_COLLECT_WAIT), 2);
}

TEST(GsmChannel, WaitsForTheWholeResultAfterTheEcho)
{
    GsmRig rig;
    rig.Modem(true);
    // The echo with its LF, then "49\r" in two pieces: judged only when the CR has come.
    rig.comm->raw.erase(std::string(GSM_DIAL) + "\r\n");
    // Each string is one hand-over by the scripted modem. After the echo the channel sees "4"
    // alone, which must not be judged as a result of its own.
    rig.comm->Script(std::string(GSM_DIAL) + "\r\n", {std::string(GSM_DIAL) + "\r\n", "4", "9\r"});
    EXPECT_TRUE(rig.Node().Dial(2));
    EXPECT_EQ(rig.comm->Count("Close"), 0);
}

struct ResultCase {
    const char* name;
    std::string result;
    std::string popup;
    bool hangsUp;   // put on hook before the port is closed
};

// Dial returns false for each of these, including the two CONNECT results. Result codes above 9
// arrive as the ASCII characters after '9': ':' is '0' + 10 and '<' is '0' + 12.
TEST(GsmChannel, ResultsOtherThanAConnection)
{
    const ResultCase cases[] = {
        {"CONNECT 2400/RLP", "7\r", "CONNECT 2400/RLP\r\n", true},
        {"code 10 as ':'", ":\r", "CONNECT 14400/RLP\r\n", true},
        {"a code without text", "x\r", std::string(MODEM_RESULT_UNKNOWN_TEXT), true},
        {"still dialling", "<\r", "DIALING\r\n", true},
        {"NO CARRIER", "3\r", "NO CARRIER\r\n", false},
        {"BUSY", "6\r", "BUSY\r\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GsmRig rig;
        rig.Modem(true);
        rig.comm->raw.erase(std::string(GSM_DIAL) + "\r\n");
        rig.comm->Script(std::string(GSM_DIAL) + "\r\n", {std::string(GSM_DIAL) + "\r", c.result});
        EXPECT_FALSE(rig.Node().Dial(2));
        EXPECT_FALSE(rig.Node().Connected());
        const auto popups = rig.shell.Popups();
        // The first popup announces the dialling and the second carries the result. The assertion
        // stops the case here if the second is absent, before it is indexed.
        ASSERT_EQ(popups.size(), 2u);
        EXPECT_EQ(popups[1], (Popup{"GSM Dialing... ", c.popup}));
        const int close = rig.comm->Find("Close");
        ASSERT_GE(close, 0);
        const int ath = rig.comm->Find(W_ATH);
        if (c.hangsUp) {
            EXPECT_GE(rig.comm->Find(W_ESCAPE), 0);
            // Find gives -1 for an entry that is not in the record. That is also less than close,
            // so the order alone would not prove that ATH was sent.
            EXPECT_TRUE(ath >= 0 && ath < close);
        } else {
            EXPECT_EQ(ath, -1);
        }
    }
}

TEST(GsmChannel, NoAnswerToTheSetUpLeavesThePortOpenInRawMode)
{
    GsmRig rig;   // nothing scripted: the modem is silent
    EXPECT_FALSE(rig.Node().Dial(2));
    // The dial stops after the first unanswered command: no second command, no dial and no Close.
    EXPECT_EQ(rig.comm->log, (std::vector<std::string>{"Open 2", "Raw", W_ATV0}));
    EXPECT_EQ(rig.shell.Popups().size(), 1u) << "only the dialling popup";
}

TEST(GsmChannel, PortThatDoesNotOpen)
{
    GsmRig rig;
    rig.comm->openable.clear();
    EXPECT_FALSE(rig.Node().Dial(2));
    // A failed open ends the dial before raw mode is set and before the popup is shown.
    EXPECT_EQ(rig.comm->log, (std::vector<std::string>{"Open 2 failed"}));
    EXPECT_TRUE(rig.shell.Popups().empty());
}

TEST(GsmChannel, NoResultWithinTheDialWaitHangsUpAndCloses)
{
    GsmRig rig;
    rig.Modem(true);
    rig.comm->raw.erase(std::string(GSM_DIAL) + "\r\n");
    // Only the echo comes back, so the channel keeps reading without ever getting a result code.
    rig.comm->Script(std::string(GSM_DIAL) + "\r\n", {std::string(GSM_DIAL) + "\r"});
    EXPECT_FALSE(rig.Node().Dial(2));
    // Passes 0 to 90 wait after an empty read; pass 91 ends the dial: about 45 s.
    EXPECT_EQ(rig.sleeper->Count(GSM_DIAL_PASS_WAIT), GSM_DIAL_LAST_QUIET_PASS);
    const int ath = rig.comm->Find(W_ATH);
    EXPECT_TRUE(ath >= 0 && ath < rig.comm->Find("Close"));
    EXPECT_EQ(rig.shell.Popups().size(), 1u) << "no result popup";
}

TEST(GsmChannel, HangUpWhenTheModemAnswersTheEscape)
{
    GsmRig rig;
    rig.Modem(true);
    ASSERT_TRUE(rig.Node().Dial(2));
    rig.ClearRecords();
    // The waits of the dial are dropped, so that the list compared below holds those of the
    // hang-up alone.
    rig.sleeper->waits.clear();
    rig.comm->raw["+++"] = {{"0", "\r"}};   // the answer in two hand-overs

    rig.Node().HangUp();
    // The connected port is in framed mode, so the hang-up returns it to raw mode before it writes
    // the escape.
    EXPECT_EQ(rig.comm->log, (std::vector<std::string>{"Raw", "R 100", W_ESCAPE, "R 100", W_ATH}));
    // A dial that follows at once reopens and purges the port: an ATH not yet taken by the
    // modem would be purged off the line and the call left up.
    EXPECT_EQ(rig.comm->rawWritesWithoutReply, 0) << "ATH waits for the modem's answer";
    // One check wait is enough: the first check finds "0" without its CR, the second finds the
    // whole answer.
    EXPECT_EQ(rig.sleeper->waits, (std::vector<milliseconds>{GSM_ESCAPE_GUARD, GSM_ESCAPE_CHECK_WAIT}));
    EXPECT_FALSE(rig.Node().Connected());
    EXPECT_EQ(rig.shell.Popups(), (std::vector<Popup>{{"GSM connection... ", "Hangup !"}}));
}

TEST(GsmChannel, HangUpWhenTheEscapeIsIgnoredStillSendsAth)
{
    GsmRig rig;
    rig.Modem(true);
    ASSERT_TRUE(rig.Node().Dial(2));
    rig.comm->raw.erase("+++");
    rig.ClearRecords();
    rig.sleeper->waits.clear();

    rig.Node().HangUp();
    EXPECT_EQ(rig.comm->Count(W_ESCAPE), GSM_ESCAPE_ATTEMPTS);
    EXPECT_EQ(rig.sleeper->Count(GSM_ESCAPE_GUARD), GSM_ESCAPE_ATTEMPTS);
    // The wait lies between checks, with none after an attempt's last one. Three checks, for
    // instance, would give two waits per attempt.
    EXPECT_EQ(rig.sleeper->Count(GSM_ESCAPE_CHECK_WAIT), GSM_ESCAPE_ATTEMPTS * (GSM_ESCAPE_CHECKS - 1));
    EXPECT_EQ(rig.comm->log.back(), W_ATH);
    EXPECT_FALSE(rig.Node().Connected());
}

// A stop of the link thread ends a dial between its reads (the modem is put on hook with
// "ATH" alone: no call is up yet), and leaves a call that is up to the engine's end.
TEST(GsmChannel, StopEndsTheDialWaitAndLeavesTheHangUpToTheEnd)
{
    GsmRig rig;
    rig.Modem(true);
    rig.comm->raw.erase(std::string(GSM_DIAL) + "\r\n");
    rig.comm->Script(std::string(GSM_DIAL) + "\r\n", {std::string(GSM_DIAL) + "\r"});
    // The stop turns true once the third wait is recorded, so the dial must end without a fourth.
    rig.road->SetStopCheck([&] { return rig.sleeper->Count(GSM_DIAL_PASS_WAIT) >= 3; });
    EXPECT_FALSE(rig.Node().Dial(2));
    EXPECT_EQ(rig.sleeper->Count(GSM_DIAL_PASS_WAIT), 3);
    EXPECT_EQ(rig.comm->Count(W_ESCAPE), 0);
    const int ath = rig.comm->Find(W_ATH);
    EXPECT_TRUE(ath >= 0 && ath < rig.comm->Find("Close"));

    GsmRig up;
    up.Modem(true);
    ASSERT_TRUE(up.Node().Dial(2));
    up.comm->raw.erase("+++");
    up.ClearRecords();
    // Set only after the dial, which a stop would have ended. With it in force HangUp writes no
    // escape and the call stays connected.
    up.road->SetStopCheck([] { return true; });
    up.Node().HangUp();
    EXPECT_EQ(up.comm->Count(W_ESCAPE), 0);
    EXPECT_TRUE(up.Node().Connected()) << "hung up at the engine's end";
    // With the stop check removed, the same call to HangUp goes through all its attempts and
    // clears the connected state.
    up.road->SetStopCheck(nullptr);
    up.Node().HangUp();
    EXPECT_EQ(up.comm->Count(W_ESCAPE), GSM_ESCAPE_ATTEMPTS);
    EXPECT_FALSE(up.Node().Connected());
}

TEST(GsmChannel, ExchangeCopiesAGoodReplyFrameWhole)
{
    GsmRig rig;
    rig.Modem(true);
    ASSERT_TRUE(rig.Node().Dial(2));
    rig.ClearRecords();

    const auto request = testsupport::FromHex("09 25");
    std::vector<std::uint8_t> reply(300);
    // The count goes in as the request's length and comes back as the reply's, with the framing
    // bytes included.
    std::uint16_t count = 2;
    ASSERT_TRUE(rig.Node().Exchange(request.data(), reply.data(), reply.size(), count));
    EXPECT_EQ(testsupport::ToHex(reply.data(), count), testsupport::ToHex(Framed("09 01")));
    EXPECT_EQ(rig.comm->log, (std::vector<std::string>{"F 09 25"}));
    EXPECT_EQ(rig.shell.Icons(), (std::vector<int>{IDI_LINK_OK}));

    rig.comm->framed = [](const std::uint8_t*, std::size_t) { return std::vector<std::uint8_t>{}; };
    // The first exchange overwrote the count with the reply's length, so the request's length must
    // be set again. A failed exchange returns it as 0.
    count = 2;
    EXPECT_FALSE(rig.Node().Exchange(request.data(), reply.data(), reply.size(), count));
    EXPECT_EQ(count, 0);
    EXPECT_EQ(rig.shell.Icons().back(), IDI_LINK_ERROR);
}

TEST(GsmChannel, DestructorHangsUpACallThatIsUp)
{
    GsmRig rig;
    rig.Modem(true);
    auto comm = rig.comm;
    {
        // The clock and the sleeper are declared before the channel, so they are destroyed after
        // it. The channel's destructor still needs them while it hangs up.
        platform::FakeClock clock;
        RecordingSleeper sleeper;
        CGsmChannel ch;
        ch.Attach({comm.get(), comm->CreatePPort(), &clock, &sleeper, nullptr});
        ch.SetModem(3, 9);
        ch.SetDialText(GSM_DIAL);
        ASSERT_TRUE(ch.Dial(2));
        // Clearing the record here means that whatever it holds after the block was written by the
        // destructor.
        comm->log.clear();
    }
    EXPECT_GE(comm->Find(W_ATH), 0);
    // The destructor goes one step further than HangUp, whose record ends with ATH: it also closes
    // the port.
    EXPECT_EQ(comm->log.back(), "Close");
}

} // namespace
