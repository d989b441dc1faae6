// The judge of the modem's answer to the dial command line, and the popup texts of results.

#include "server/dialup/GsmDialReply.h"
#include "server/dialup/ModemResultTexts.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The code is compared only in Failed rows. The 0 in the other rows is a filler and says nothing
// about the verdict.
struct JudgeCase {
    const char* name;
    std::string collected;
    DialReplyState state;
    int code;   // Failed only
};

// The judge is given all the text collected so far and may be asked after any chunk. It must
// answer Incomplete until a CR closes a result behind the echo. Judging "4" early would report a
// failure where "49" is a connection.
TEST(GsmDialReply, JudgesOnlyCompleteResults)
{
    // The echo may end in CR alone or in CR LF, so both forms are tried. Codes are the character
    // minus '0': ':' is 58 - 48 = 10, and 'x' gives 120 - 48 = 72, which is kept as the failure
    // code although no text exists for it.
    const std::string echo = "ATD0912345678\r";
    const JudgeCase cases[] = {
        {"connect code 1 after the echo", echo + "1\r", DialReplyState::Connected, 0},
        {"code 49", echo + "49\r", DialReplyState::Connected, 0},
        {"echo with the LF", echo + "\n1\r", DialReplyState::Connected, 0},
        {"echo off", "1\r", DialReplyState::Connected, 0},
        {"CONNECT 2400/RLP is no connection", echo + "7\r", DialReplyState::Failed, 7},
        {"':' is code 10", echo + ":\r", DialReplyState::Failed, 10},
        {"NO CARRIER", echo + "3\r", DialReplyState::Failed, 3},
        {"BUSY", echo + "6\r", DialReplyState::Failed, 6},
        {"a character outside the table", echo + "x\r", DialReplyState::Failed, 'x' - '0'},
        {"the echo alone", echo, DialReplyState::Incomplete, 0},
        {"echo and LF", echo + "\n", DialReplyState::Incomplete, 0},
        // One character past the command line: the old rule judged here and lost a "49".
        {"half a result", "ATD0912345678\r\n4", DialReplyState::Incomplete, 0},
        {"half an echo", "ATD09123", DialReplyState::Incomplete, 0},
        {"nothing", "", DialReplyState::Incomplete, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DialVerdict v = JudgeDialReply(c.collected);
        EXPECT_EQ(v.state, c.state);
        if (c.state == DialReplyState::Failed) {
            EXPECT_EQ(v.code, c.code);
        }
    }
}

TEST(ModemResultTexts, TableAndItsBounds)
{
    EXPECT_EQ(ModemResultText(0), "OK\r\n");
    EXPECT_EQ(ModemResultText(3), "NO CARRIER\r\n");
    EXPECT_EQ(ModemResultText(7), "CONNECT 2400/RLP\r\n");
    EXPECT_EQ(ModemResultText(ModemResultCode(':')), "CONNECT 14400/RLP\r\n");
    EXPECT_EQ(ModemResultText(ModemResultCode('<')), "DIALING\r\n");
    // -1 and 13 lie just outside the table of 0 to 12, while the two characters give 72 and -35.
    // An unknown result counts as one that may leave a call up, so that a line is not left open on
    // a misread answer.
    for (int code : {-1, 13, 'x' - '0', '\r' - '0'}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(ModemResultText(code), MODEM_RESULT_UNKNOWN_TEXT);
        EXPECT_TRUE(ModemResultMayLeaveCallUp(code));
    }
}

// The two lists together cover the whole table. Code 7 is in the second although the dial judge
// calls it a failure: the modem is on line then and still has to be hung up.
TEST(ModemResultTexts, WhichResultsMayLeaveACallUp)
{
    for (int code : {0, 3, 4, 5, 6}) EXPECT_FALSE(ModemResultMayLeaveCallUp(code)) << code;
    for (int code : {1, 2, 7, 8, 9, 10, 11, 12}) EXPECT_TRUE(ModemResultMayLeaveCallUp(code)) << code;
}

} // namespace
