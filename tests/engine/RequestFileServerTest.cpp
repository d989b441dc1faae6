// The serving side of ClientEvent.sio on a scripted serial line: the request it takes and the
// answer it writes back, byte for byte; the files it leaves alone without sending anything;
// a client that deleted or replaced the file while the request was out.

#include "tests/engine/RequestFileRig.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace reqfile;
using namespace std::chrono_literals;

namespace {

class ServingSideTest : public ::testing::Test {
protected:
    testsupport::TestEnv env;
    ServingSide serving{env.DataDir()};
};

} // namespace

TEST_F(ServingSideTest, GoodReplyIsWrittenBackWithDoneLast)
{
    WriteFileHex(serving.File(), "00 00 00 00 7E 04 01 25 DB 01 00");
    serving.line->answer = [](const auto&) { return "01 03 55"; };

    EXPECT_TRUE(serving.Serve());
    // The request went out rebuilt around its payload, with the engine's trailer.
    EXPECT_EQ(serving.line->writes, (std::vector<std::string>{"7E 04 01 25 DB 01 00"}));
    // SIO_DONE, then the first 210 bytes of the receive buffer: the reply frame, then zeros.
    EXPECT_EQ(FileHex(serving.File()), "01 00 00 00 7E 05 01 03 55 A8 01 " + Zeros(203));
    EXPECT_EQ(serving.sleeper->Count(100ms), 1);
    EXPECT_EQ(serving.server->Counts().answered, 1u);

    // An answer left behind is not served again.
    EXPECT_FALSE(serving.Serve());
    EXPECT_EQ(serving.line->writes.size(), 1u);
}

TEST_F(ServingSideTest, NoGoodReplyIsWrittenBackAsFailed)
{
    WriteFileHex(serving.File(), "00 00 00 00 7E 04 01 25 DB 01 00");   // the line stays silent
    EXPECT_TRUE(serving.Serve());
    EXPECT_EQ(serving.line->writes.size(), 1u);
    EXPECT_EQ(FileHex(serving.File()), "02 00 00 00 " + Zeros(210));
    EXPECT_EQ(serving.server->Counts().failed, 1u);
}

TEST_F(ServingSideTest, LargestRequestTheFileCarriesGoesOutWhole)
{
    // LEN 208: the frame fills the 210 bytes the serving side reads; its trailer lies beyond.
    std::string body = "01 20";
    for (int i = 0; i < 204; ++i) body += " 3C";
    WriteFileHex(serving.File(), "00 00 00 00 " + FrameHex(body, true));
    serving.line->answer = [](const auto&) { return "01 01"; };

    EXPECT_TRUE(serving.Serve());
    ASSERT_EQ(serving.line->writes.size(), 1u);
    EXPECT_EQ(serving.line->writes[0], FrameHex(body, true));
    EXPECT_EQ(FileHex(serving.File()).substr(0, 12), "01 00 00 00 ");
}

TEST_F(ServingSideTest, FilesThatHoldNoWholePendingFrameAreLeftAloneAndNothingIsSent)
{
    std::string tooLong = "01 12";   // LEN 209
    for (int i = 0; i < 205; ++i) tooLong += " 00";
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty", ""},
        {"2 bytes", "00 00"},
        {"3 bytes", "00 00 00"},
        {"state only", "00 00 00 00"},
        {"state done", "01 00 00 00 7E 04 01 25 DB 01 00"},
        {"state failed", "02 00 00 00 7E 04 01 25 DB 01 00"},
        {"LEN 3", "00 00 00 00 7E 03 01 FE FF"},
        {"LEN 209", "00 00 00 00 " + FrameHex(tooLong, true)},
        {"LEN beyond the bytes", "00 00 00 00 7E 06 01 25 DB 01 00"},
        {"bad checksum", "00 00 00 00 7E 04 01 25 DB 02 00"},
    };
    std::uint64_t ignored = 0;
    for (const auto& [name, hex] : cases) {
        WriteFileHex(serving.File(), hex);
        EXPECT_FALSE(serving.Serve()) << name;
        EXPECT_EQ(FileHex(serving.File()), hex) << name;
        EXPECT_EQ(serving.server->Counts().ignored, ++ignored) << name;
    }
    EXPECT_TRUE(serving.line->writes.empty());
    EXPECT_TRUE(serving.sleeper->waits.empty());
}

TEST_F(ServingSideTest, NoFileIsTheQuietCase)
{
    EXPECT_FALSE(serving.Serve());
    EXPECT_FALSE(std::filesystem::exists(serving.File()));
    EXPECT_EQ(serving.server->Counts().ignored, 0u);
}

TEST_F(ServingSideTest, OnlyARegularFileIsTaken)
{
    // A link to a pending request elsewhere: neither served nor written through.
    const auto elsewhere = env.Root() / "elsewhere.sio";
    WriteFileHex(elsewhere, "00 00 00 00 7E 04 01 25 DB 01 00");
    std::filesystem::create_symlink(elsewhere, serving.File());
    EXPECT_FALSE(serving.Serve());
    EXPECT_EQ(FileHex(elsewhere), "00 00 00 00 7E 04 01 25 DB 01 00");
    std::filesystem::remove(serving.File());

    // A FIFO would block an ordinary open for reading; a folder cannot be read.
    ASSERT_EQ(::mkfifo(serving.File().c_str(), 0600), 0);
    EXPECT_FALSE(serving.Serve());
    std::filesystem::remove(serving.File());
    std::filesystem::create_directory(serving.File());
    EXPECT_FALSE(serving.Serve());

    EXPECT_TRUE(serving.line->writes.empty());
    EXPECT_EQ(serving.server->Counts().ignored, 3u);
}

TEST_F(ServingSideTest, FileDeletedBeforeTheAnswerIsNotCreatedAgain)
{
    WriteFileHex(serving.File(), "00 00 00 00 7E 04 01 25 DB 01 00");
    serving.line->answer = [](const auto&) { return "01 01"; };
    // The client stops waiting while the request is on the line.
    serving.line->during = [&] { std::filesystem::remove(serving.File()); };

    EXPECT_TRUE(serving.Serve());
    EXPECT_FALSE(std::filesystem::exists(serving.File()));
    // The reopen was retried every 5 ms, a bounded number of times, and then given up.
    EXPECT_EQ(serving.sleeper->Count(5ms), 99);
    EXPECT_EQ(serving.sleeper->Count(100ms), 0);
    EXPECT_EQ(serving.server->Counts().notWritten, 1u);
    EXPECT_EQ(serving.server->Counts().answered, 0u);
}

TEST_F(ServingSideTest, ClientsNextRequestIsNotAnsweredWithTheOldReply)
{
    WriteFileHex(serving.File(), "00 00 00 00 7E 04 01 25 DB 01 00");
    serving.line->answer = [](const std::vector<std::uint8_t>& f) { return f[2] == 1 ? "01 01" : "02 03 77"; };
    // The client gave up on node 1 and has asked node 2 meanwhile.
    const std::string next = "00 00 00 00 " + FrameHex("02 12", true);
    serving.line->during = [&] {
        serving.line->during = nullptr;
        std::filesystem::remove(serving.File());
        WriteFileHex(serving.File(), next);
    };

    EXPECT_TRUE(serving.Serve());
    EXPECT_EQ(FileHex(serving.File()), next);
    EXPECT_EQ(serving.server->Counts().superseded, 1u);

    // The next pass serves the new request.
    EXPECT_TRUE(serving.Serve());
    EXPECT_EQ(serving.line->writes.back(), FrameHex("02 12", true));
    const std::string answer = "01 00 00 00 " + FrameHex("02 03 77", false);
    EXPECT_EQ(FileHex(serving.File()).substr(0, answer.size()), answer);
}

TEST_F(ServingSideTest, RequestWhoseAnswerCannotBeWrittenIsNotSentAgain)
{
    NoPermissionOverride asUser;
    if (!asUser.Ok()) GTEST_SKIP() << "cannot drop the permission overrides of root";
    const std::string request = "00 00 00 00 7E 04 01 25 DB 01 00";
    WriteFileHex(serving.File(), request);
    ::chmod(serving.File().c_str(), 0440);   // the serving side may read it, not write it
    serving.line->answer = [](const auto&) { return "01 01"; };

    EXPECT_TRUE(serving.Serve());
    EXPECT_EQ(serving.sleeper->Count(5ms), 99);
    EXPECT_EQ(serving.server->Counts().notWritten, 1u);
    // The same file at the next passes: the command is not carried out again.
    EXPECT_FALSE(serving.Serve());
    EXPECT_FALSE(serving.Serve());
    EXPECT_EQ(serving.line->writes.size(), 1u);
    EXPECT_EQ(FileHex(serving.File()), request);

    // The client's next request, the same command written anew a few seconds later, goes out.
    const auto before = std::filesystem::last_write_time(serving.File());
    std::filesystem::remove(serving.File());
    WriteFileHex(serving.File(), request);
    std::filesystem::last_write_time(serving.File(), before + 7s);
    EXPECT_TRUE(serving.Serve());
    EXPECT_EQ(serving.line->writes.size(), 2u);
    EXPECT_EQ(FileHex(serving.File()).substr(0, 12), "01 00 00 00 ");
}

TEST(RequestFileServer, FileLiesInTheDataFolderWithOrWithoutSeparator)
{
    const char with[] = "/srv/pelox/data/";
    const char without[] = "/srv/pelox/data";
    EXPECT_EQ(RequestFileServer::FileIn(with, sizeof with), "/srv/pelox/data/ClientEvent.sio");
    EXPECT_EQ(RequestFileServer::FileIn(without, sizeof without), "/srv/pelox/data/ClientEvent.sio");
    // A dataPath without its NUL is cut at the field's end.
    const char unterminated[4] = {'/', 'a', 'b', 'c'};
    EXPECT_EQ(RequestFileServer::FileIn(unterminated, sizeof unterminated), "/abc/ClientEvent.sio");
}
