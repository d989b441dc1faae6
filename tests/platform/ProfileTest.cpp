/*
 * Checks the profile store, an ini file per program name, from both sides: what its calls return
 * and which bytes stand in the file. Each test builds its Profile objects inside a test
 * environment of its own, writes through them or straight to the file, and then reads back through
 * the getters or compares the raw text. Beyond plain reading and writing, the tests cover refused
 * input, batches, edits made by hand and several writers at once.
 */
#include "platform/Profile.h"

#include "tests/support/TestEnv.h"

#include <climits>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <thread>

using platform::Profile;

namespace {

// Returns the raw bytes, line ends included, without going through Profile.
std::string ReadAll(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Replaces the whole file without Profile, as an editor would, to set up text that Profile itself
// would not write.
void WriteAll(const std::filesystem::path& p, const std::string& text)
{
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

class ProfileTest : public ::testing::Test {
protected:
    // A fresh one for each test, since the framework builds a new fixture object every time. It
    // outlives the Profile objects, which are locals of the test body.
    testsupport::TestEnv env;
};

TEST_F(ProfileTest, MissingFileGivesTheDefaults)
{
    Profile p("537Server");
    EXPECT_EQ(p.Path(), env.ConfigHome() / "PELOX" / "537Server.ini");
    EXPECT_EQ(p.GetInt("Comm", "Polltm", 500), 500);
    EXPECT_EQ(p.GetString("Comm", "Port"), "");
    EXPECT_EQ(p.GetString("Comm", "Port", "COM7"), "COM7");
    // Filled beforehand so that the check after the failed read can tell an untouched vector from
    // a cleared one.
    std::vector<std::uint8_t> out{1, 2};
    EXPECT_FALSE(p.GetBinary("Window Pos", "Place", out));
    EXPECT_EQ(out, (std::vector<std::uint8_t>{1, 2}));
    // Reading, even with defaults, must not create the file.
    EXPECT_FALSE(std::filesystem::exists(p.Path()));
}

// Byte-exact file; names compared without case and kept as first written; values verbatim.
TEST_F(ProfileTest, WritesTheGoldenFile)
{
    Profile p("537Server");
    ASSERT_TRUE(p.WriteString("Comm", "Port", "COM1"));
    ASSERT_TRUE(p.WriteInt("Comm", "Poll", 1));
    ASSERT_TRUE(p.WriteString("Files", "Path", "D:\\PELOX\\"));
    ASSERT_TRUE(p.WriteBinary("Window Pos", "Place", {0x00, 0x1F, 0xA0, 0xFF}));
    // The section is found despite its case, and the new key goes to the end of [Comm] although
    // two other sections already follow it.
    ASSERT_TRUE(p.WriteInt("comm", "Polltm", -250));
    // Replaces the value where it stands: the line keeps its place and the spelling "Port", and
    // the blanks around COM2 belong to the value.
    ASSERT_TRUE(p.WriteString("COMM", "port", " COM2 "));

    EXPECT_EQ(ReadAll(p.Path()), "[Comm]\n"
                                 "Port= COM2 \n"
                                 "Poll=1\n"
                                 "Polltm=-250\n"
                                 "\n"
                                 "[Files]\n"
                                 "Path=D:\\PELOX\\\n"
                                 "\n"
                                 "[Window Pos]\n"
                                 "Place=001FA0FF\n");
    EXPECT_EQ(p.GetString("comm", "PORT"), " COM2 ");
    EXPECT_EQ(p.GetInt("COMM", "polltm", 0), -250);

    struct stat st {};
    ASSERT_EQ(::stat(p.Path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Nothing but the profile and its writers' lock is left in the folder.
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(p.Path().parent_path()))
        if (e.path().filename() != "devices") names.push_back(e.path().filename().string());
    // Directory iteration has no fixed order, so the names are sorted before comparing.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"537Server.ini", "537Server.ini.lock"}));
}

TEST_F(ProfileTest, GetIntTakesTheLeadingNumber)
{
    struct Case {
        const char* text;
        int expected;
    };
    // The default is -1 in the check below, so -1 means that no number was found: a sign needs a
    // digit right behind it. "0x10" stops at the x and gives 0, and numbers beyond the range of
    // int end at its nearest limit.
    const Case cases[] = {
        {"42", 42},          {"-7", -7},          {"+5", 5},           {"  12abc", 12},
        {"0x10", 0},         {"abc", -1},         {"", -1},            {"-", -1},
        {"- 3", -1},         {"2147483647", INT_MAX}, {"99999999999", INT_MAX}, {"-99999999999", INT_MIN},
    };
    Profile p("Kestrin");
    for (const auto& c : cases) {
        ASSERT_TRUE(p.WriteString("S", "K", c.text));
        EXPECT_EQ(p.GetInt("S", "K", -1), c.expected) << '"' << c.text << '"';
    }
}

TEST_F(ProfileTest, HandEditedFileIsReadAndItsCommentsKept)
{
    Profile p("537Server");
    WriteAll(p.Path(), "; settings of the server\r\n"
                       "  [ Settings ]  \r\n"
                       "TimeCheck=0\r\n"
                       "  UpdateRTC1  =480\r\n"
                       "\r\n"
                       "[Comm]\r\n"
                       "Port=COM3");   // no line end at the end
    EXPECT_EQ(p.GetInt("settings", "timecheck", 1), 0);
    EXPECT_EQ(p.GetInt("Settings", "UpdateRTC1", 0), 480);
    EXPECT_EQ(p.GetString("Comm", "Port"), "COM3");

    ASSERT_TRUE(p.WriteInt("Settings", "UpdateRTC2", 1200));
    ASSERT_TRUE(p.WriteInt("settings", "updatertc1", 490));
    // Only the changed line is rebuilt: "  UpdateRTC1  =480" loses its blanks, while the section
    // line keeps its own. The new key goes behind the last key of its section, before the blank
    // line. Line ends become plain newlines throughout, and the last line gains one.
    EXPECT_EQ(ReadAll(p.Path()), "; settings of the server\n"
                                 "  [ Settings ]  \n"
                                 "TimeCheck=0\n"
                                 "UpdateRTC1=490\n"
                                 "UpdateRTC2=1200\n"
                                 "\n"
                                 "[Comm]\n"
                                 "Port=COM3\n");
}

TEST_F(ProfileTest, RefusesWhatTheFileCouldNotGiveBack)
{
    Profile p("537Server");
    ASSERT_TRUE(p.WriteString("Comm", "Port", "COM1"));
    const std::string before = ReadAll(p.Path());

    // Written as it is, this value would read back as COM1 followed by a new section.
    EXPECT_FALSE(p.WriteString("Comm", "Port", "COM1\n[Files]"));
    EXPECT_FALSE(p.WriteString("Comm", "Port", "COM1\r"));
    // The explicit length of 3 is needed, as a view built from the bare literal would end at the
    // zero byte.
    EXPECT_FALSE(p.WriteString("Comm", "Port", std::string_view("A\0B", 3)));
    // On reading, the first equals sign would end the key, leaving "Po". The names refused below
    // would be lost in similar ways: outer blanks are trimmed, a semicolon starts a comment and a
    // bracket closes the section name.
    EXPECT_FALSE(p.WriteString("Comm", "Po=rt", "x"));
    EXPECT_FALSE(p.WriteString("Comm", "", "x"));
    EXPECT_FALSE(p.WriteString("Comm", " Port", "x"));
    EXPECT_FALSE(p.WriteString("Comm", ";Port", "x"));
    EXPECT_FALSE(p.WriteString("Co]mm", "Port", "x"));
    EXPECT_FALSE(p.WriteString("", "Port", "x"));
    EXPECT_FALSE(p.WriteString("Comm\n", "Port", "x"));

    EXPECT_EQ(ReadAll(p.Path()), before);
    EXPECT_EQ(p.GetString("Comm", "Port"), "COM1");
}

TEST_F(ProfileTest, ABatchWritesAllItsValuesOrNone)
{
    Profile p("537Server");
    ASSERT_TRUE(p.WriteString("Comm", "Port", "COM1"));
    const std::string before = ReadAll(p.Path());
    {
        // Leaves its scope without Commit, which must discard the value.
        Profile::Batch dropped(p);
        dropped.WriteString("Comm", "Port", "COM2");
    }
    Profile::Batch refused(p);
    refused.WriteString("Comm", "Port", "COM3");
    refused.WriteString("Comm", "PhoneNum", "1\n[Files]");
    // The first value is fine by itself, but the line break in the second makes Commit refuse
    // both.
    EXPECT_FALSE(refused.Commit());
    EXPECT_EQ(ReadAll(p.Path()), before);

    Profile::Batch batch(p);
    batch.WriteString("Comm", "Port", "COM4");
    batch.WriteInt("Settings", "TimeCheck", 1);
    ASSERT_TRUE(batch.Commit());
    EXPECT_EQ(ReadAll(p.Path()), "[Comm]\nPort=COM4\n\n[Settings]\nTimeCheck=1\n");
}

TEST_F(ProfileTest, BinaryValuesRoundTripAndMalformedOnesAreRejected)
{
    Profile p("Kestrin");
    std::vector<std::uint8_t> all(256);
    for (int i = 0; i < 256; ++i) all[i] = static_cast<std::uint8_t>(i);
    ASSERT_TRUE(p.WriteBinary("Bin", "All", all));
    // An empty value is still a value: reading it succeeds and clears the vector, unlike a missing
    // key, which returns false.
    ASSERT_TRUE(p.WriteBinary("Bin", "Empty", {}));
    std::vector<std::uint8_t> out;
    ASSERT_TRUE(p.GetBinary("bin", "all", out));
    EXPECT_EQ(out, all);
    out = {9};
    ASSERT_TRUE(p.GetBinary("Bin", "Empty", out));
    EXPECT_TRUE(out.empty());

    // In turn: an odd number of digits, no hex digits, a bad second digit, a leading blank and a
    // blank between bytes. A failed read must leave the 7 in place.
    for (const char* bad : {"ABC", "ZZ", "0G", " 0A", "0a 1b"}) {
        ASSERT_TRUE(p.WriteString("Bin", "Bad", bad));
        out = {7};
        EXPECT_FALSE(p.GetBinary("Bin", "Bad", out)) << bad;
        EXPECT_EQ(out, std::vector<std::uint8_t>{7});
    }
    // Lower-case digits are accepted on reading, though WriteBinary writes capitals.
    ASSERT_TRUE(p.WriteString("Bin", "Lower", "0a1b"));
    ASSERT_TRUE(p.GetBinary("Bin", "Lower", out));
    EXPECT_EQ(out, (std::vector<std::uint8_t>{0x0A, 0x1B}));
}

TEST_F(ProfileTest, ReadsSeeTheFileAsItIsNow)
{
    // Both objects exist before the first write, so a reader that kept the content from its
    // construction or first read would fail here.
    Profile reader("537Server");
    Profile writer("537Server");
    EXPECT_EQ(reader.GetString("Files", "Path"), "");
    ASSERT_TRUE(writer.WriteString("Files", "Path", "/srv/pelox/門禁/"));
    EXPECT_EQ(reader.GetString("Files", "Path"), "/srv/pelox/門禁/");
    WriteAll(reader.Path(), "[Files]\nPath=/elsewhere/\n");
    EXPECT_EQ(reader.GetString("Files", "Path"), "/elsewhere/");
}

TEST_F(ProfileTest, ConcurrentWritersLoseNoValue)
{
    constexpr int kThreads = 4, kEach = 25;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            // Every thread has its own Profile, so the writers must be kept apart across objects.
            // A write keeps the file's other values, so two overlapping ones could otherwise drop
            // each other's keys.
            Profile p("537Server");
            for (int i = 0; i < kEach; ++i) p.WriteInt("T" + std::to_string(t), "K" + std::to_string(i), t * 100 + i);
        });
    for (auto& th : threads) th.join();
    Profile p("537Server");
    // Each value is unique, as 25 keys stay below the step of 100: thread 2, key 7 holds 207. A
    // lost one shows as -1.
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kEach; ++i)
            EXPECT_EQ(p.GetInt("T" + std::to_string(t), "K" + std::to_string(i), -1), t * 100 + i);
}

} // namespace
