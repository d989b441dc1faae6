// The client's road through ClientEvent.sio against the real serving side, in virtual time:
// fast, slow and missing answers, SIO_FAILED, replies it refuses, files it cannot create or
// open, and the frames that never reach the file.

#include "tests/engine/RequestFileRig.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>

using namespace reqfile;
using namespace std::chrono_literals;
using IconStates = std::vector<std::pair<int, LinkState>>;
using Waits = std::vector<std::chrono::milliseconds>;

namespace {

// Both sides share one data folder but keep separate clocks: a wait on the serving side does not
// move the client's time. Nothing serves the file until a test calls or schedules Serve.
class TwoSides : public ::testing::Test {
protected:
    // Declared first because the members below take their paths from it during construction.
    testsupport::TestEnv env;
    ServingSide serving{env.DataDir()};
    ClientSide client{env.DataDir()};
    const std::filesystem::path file = env.DataDir() / CLIENT_EVENT_FILE;
};

} // namespace

TEST_F(TwoSides, FastAnswerIsTakenAtTheFirstLook)
{
    serving.line->answer = [](const auto&) { return "01 03 55"; };
    std::string requested;
    // Runs inside the client's 500 ms wait, after the request was written and before the first
    // look at 600 ms.
    client.sleeper->At(200ms, [&] {
        requested = FileHex(file);
        serving.Serve();
    });

    EXPECT_EQ(client.Send("01 25"), 1);
    // The file held the request as the client framed it, trailer included.
    EXPECT_EQ(requested, "00 00 00 00 7E 04 01 25 DB 01 00");
    // In hex, LEN 5 counts DID, code, data and two check bytes: 01^03^55^FF = A8, and 01+03+55+A8
    // = 101, of which 01 is kept. The last 00 lies past the frame.
    EXPECT_EQ(client.Rx(8), "7E 05 01 03 55 A8 01 00");
    EXPECT_EQ(client.sleeper->waits, (Waits{500ms, 100ms}));
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(client.indicator->shown, (IconStates{{IDI_LINK_SENDING, LinkState::Sending},
                                                    {IDI_LINK_SENDING, LinkState::Waiting},
                                                    {IDI_LINK_WAITING, LinkState::Waiting},
                                                    {IDI_LINK_OK, LinkState::Waiting}}));
}

TEST_F(TwoSides, SlowAnswerIsTakenAtTheNextLook)
{
    serving.line->answer = [](const auto&) { return "01 01"; };
    // The clock steps from 3000 to 3100 ms across this time, so the answer is there just before
    // that look.
    client.sleeper->At(3030ms, [&] { serving.Serve(); });

    EXPECT_EQ(client.Send("01 25"), 1);
    // Looks at 600, 700 ... 3100 ms: the one at 3100 finds the answer.
    EXPECT_EQ(client.sleeper->Count(100ms), 26);
    EXPECT_EQ(client.sleeper->now, 3100ms);
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(TwoSides, MissingAnswerFailsAfterSixtyLooksAndDeletesTheFile)
{
    EXPECT_EQ(client.Send("01 25"), 0);
    EXPECT_EQ(client.sleeper->Count(500ms), 1);
    EXPECT_EQ(client.sleeper->Count(100ms), 60);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(client.indicator->Icons().back(), IDI_LINK_ERROR);
    EXPECT_TRUE(client.errors->codes.empty());

    // A late answer finds no file and creates none.
    EXPECT_FALSE(serving.Serve());
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(TwoSides, ServingSideWithoutReplyFailsTheClientAtOnce)
{
    client.sleeper->At(200ms, [&] { serving.Serve(); });   // the line stays silent
    EXPECT_EQ(client.Send("01 25"), 0);
    EXPECT_EQ(serving.server->Counts().failed, 1u);
    // The failed state ends the wait at 600 ms; a pending one would cost all sixty looks.
    EXPECT_EQ(client.sleeper->Count(100ms), 1);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(client.indicator->Icons().back(), IDI_LINK_ERROR);
}

TEST_F(TwoSides, ReplyIsTakenOnlyWithGoodChecksumsFromTheNodeAsked)
{
    const std::string good = FrameHex("05 03 11", false);   // 7E 05 05 03 11 E8 01
    // The late answer is a valid frame, 7E 05 04 03 11 E9 01, so only its DID gives it away.
    const std::vector<std::tuple<const char*, std::string, int>> cases = {
        {"good", good, 1},
        {"bad XOR", "7E 05 05 03 11 E9 01", 0},
        {"bad SUM", "7E 05 05 03 11 E8 02", 0},
        {"late answer from the node asked before", FrameHex("04 03 11", false), 0},
        {"no start byte", "7F 05 05 03 11 E8 01", 0},
    };
    for (const auto& [name, reply, expected] : cases) {
        // The clock runs on through the loop, so each time is set from now: the second case starts
        // at 600 ms and its reply is due at 800.
        client.sleeper->At(client.sleeper->now + 200ms, [&, reply = reply] { WriteFileHex(file, "01 00 00 00 " + reply); });
        EXPECT_EQ(client.Send("05 12"), expected) << name;
        EXPECT_EQ(client.indicator->Icons().back(), expected ? IDI_LINK_OK : IDI_LINK_ERROR) << name;
        EXPECT_FALSE(std::filesystem::exists(file)) << name;
    }
    EXPECT_EQ(good, "7E 05 05 03 11 E8 01");
}

TEST_F(TwoSides, FileThatCannotBeCreatedIsReportedWithoutWaiting)
{
    // Changed after the link was opened, so this works only if the client reads the name when it
    // sends.
    client.profile.WriteString("Comm", "ServerName", (env.Root() / "absent").string());
    EXPECT_EQ(client.Send("01 25"), 0);
    EXPECT_EQ(client.errors->codes, (std::vector<int>{ENOENT}));
    EXPECT_TRUE(client.sleeper->waits.empty());
    EXPECT_EQ(client.indicator->Icons(), (std::vector<int>{IDI_LINK_SENDING, IDI_LINK_SENDING, IDI_LINK_ERROR}));
}

TEST_F(TwoSides, AccessDeniedIsReportedAndTheFileStays)
{
    // Must stay in scope during Send: capabilities belong to the thread, and Send opens the file
    // on this one.
    NoPermissionOverride asUser;
    if (!asUser.Ok()) GTEST_SKIP() << "cannot drop the permission overrides of root";
    client.sleeper->At(200ms, [&] { ::chmod(file.c_str(), 0); });

    EXPECT_EQ(client.Send("01 25"), 0);
    EXPECT_EQ(client.errors->codes, (std::vector<int>{EACCES}));
    EXPECT_EQ(client.sleeper->Count(100ms), 1) << "given up at once";
    // Mode 000 does not prevent a delete, which depends on the folder's rights, so the client
    // itself left the file.
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(client.indicator->Icons().back(), IDI_LINK_ERROR);
}

TEST_F(TwoSides, OtherOpenFailuresAreRetriedTenTimesInAll)
{
    client.sleeper->At(200ms, [&] { std::filesystem::remove(file); });
    EXPECT_EQ(client.Send("01 25"), 0);
    // Failed opens have their own limit, reached at 500 + 10 * 100 = 1500 ms. ENOENT is not
    // reported here, unlike at creation.
    EXPECT_EQ(client.sleeper->Count(100ms), 10);
    EXPECT_TRUE(client.errors->codes.empty());
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(TwoSides, RequestTooLongForTheFileFailsAtOnce)
{
    // With 7E, LEN and two check bytes the frame is 211 bytes, one more than the file takes.
    std::vector<std::uint8_t> payload(207, 0x3C);   // LEN 209
    payload[0] = 0x01;
    payload[1] = 0x20;
    EXPECT_EQ(client.Send(payload), 0);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_TRUE(client.sleeper->waits.empty());

    // One byte less fills the file's 210 bytes and goes.
    payload.pop_back();
    serving.line->answer = [](const auto&) { return "01 01"; };
    // Still ahead, because the refused send left the clock at 0.
    client.sleeper->At(200ms, [&] { serving.Serve(); });
    EXPECT_EQ(client.Send(payload), 1);
    ASSERT_EQ(serving.line->writes.size(), 1u);
    // The 210-byte frame plus its trailer; hex text takes three characters a byte, less the last
    // space.
    EXPECT_EQ(serving.line->writes[0].size(), 211u * 3 - 1);
}

TEST_F(TwoSides, GsmNodeNeverTouchesTheFile)
{
    client.gsm->nodes = {9};
    client.gsm->reply = linkfakes::ReplyFrame("09 01");
    EXPECT_EQ(client.Send("09 25"), 1);
    ASSERT_EQ(client.gsm->calls.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_TRUE(client.sleeper->waits.empty());

    // Every other node goes through the file.
    client.gsm->nodes = {};
    // Nobody serves the file now, so the sixty looks show which road the request took.
    EXPECT_EQ(client.Send("09 25"), 0);
    EXPECT_EQ(client.sleeper->Count(100ms), 60);
}
