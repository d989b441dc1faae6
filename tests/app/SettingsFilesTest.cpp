// The rights file and ControllerName.txt: their default bytes, when they are kept and when
// rebuilt, and that a rebuilt file is first kept beside itself.

#include "server/app/AccessLevels.h"
#include "server/app/ControllerNames.h"
#include "tests/support/Hex.h"
#include "tests/support/TestEnv.h"

#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// The tests fix two file formats byte for byte: they put a file of chosen length or content into a
// fresh folder, call the loader, then compare the result code, the bytes on disk and the number of
// kept copies. The helpers work in binary mode, so CR LF pairs and zero bytes count as they stand.
// Each table case has its own TestEnv, so a copy kept by one case is not counted in the next.
void WriteBytes(const fs::path& p, const std::string& bytes)
{
    std::ofstream(p, std::ios::binary) << bytes;
}

std::string ReadBytes(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Counts names that begin with, say, "Access.dat.kept-". What follows the prefix is left open, and
// the file itself does not match.
int KeptCopies(const fs::path& dir, const std::string& stem)
{
    int n = 0;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind(stem + ".kept-", 0) == 0) ++n;
    return n;
}

// Lines(2) gives "X0", CR LF, "X1", CR LF. The last line is ended too, which matters where lines
// are counted.
std::string Lines(int n, const std::string& text = "X")
{
    std::string s;
    for (int i = 0; i < n; ++i) s += text + std::to_string(i) + "\r\n";
    return s;
}

} // namespace

TEST(AccessFile, DefaultBytes)
{
    const AccessLevels a = DefaultAccessLevels();
    std::string hex;
    // Twenty groups of the four levels 0, 10, 20 and 63 make the 80 bytes of the file.
    for (int g = 0; g < 20; ++g) hex += "00 0A 14 3F ";
    EXPECT_EQ(testsupport::ToHex(a.data(), a.size()), testsupport::ToHex(testsupport::FromHex(hex)));
}

// The length alone decides. 79 and 81 bytes are replaced by the defaults and kept as a copy, while
// a missing or empty file holds nothing to keep.
TEST(AccessFile, OnlyEightyBytesAreTaken)
{
    struct Case {
        int length;      // -1: no file
        bool loaded;
        int kept;
    };
    for (const Case c : {Case{-1, false, 0}, Case{0, false, 0}, Case{79, false, 1}, Case{80, true, 0},
                         Case{81, false, 1}}) {
        SCOPED_TRACE(c.length);
        testsupport::TestEnv env;
        const fs::path file = env.DataDir() / "Access.dat";
        // The maximum turns the -1 of "no file" into 0; converted directly to size_t it would ask
        // for an enormous string.
        std::string bytes(static_cast<std::size_t>(std::max(c.length, 0)), '\0');
        // The bytes run from 30 to 36, none of which is a default level, so defaults slipped in
        // for a good file would show.
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(30 + i % 7);
        if (c.length >= 0) WriteBytes(file, bytes);
        AccessLevels levels{};
        const auto r = LoadAccessFile(file, levels);
        EXPECT_EQ(r == AccessFileResult::Loaded, c.loaded);
        if (c.loaded) {
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(levels.data()), 80), bytes);
            EXPECT_EQ(ReadBytes(file), bytes);
        } else {
            EXPECT_EQ(r, AccessFileResult::Defaulted);
            EXPECT_EQ(levels, DefaultAccessLevels());
            EXPECT_EQ(levels[ACCESS_CONNECTION_VIEW], 0);
            EXPECT_EQ(levels[ACCESS_SETTINGS], 10);
            EXPECT_EQ(levels[ACCESS_RIGHTS], 20);
            // The defaults must also reach the disk, so that the next start finds a file of the
            // right length.
            EXPECT_EQ(ReadBytes(file), std::string(reinterpret_cast<const char*>(levels.data()), 80));
        }
        EXPECT_EQ(KeptCopies(env.DataDir(), "Access.dat"), c.kept);
    }
}

// A failed write is reported, yet the caller still gets usable levels. The second call also shows
// that a missing parent folder is not created.
TEST(AccessFile, NoNameOrNoFolderLeavesTheDefaultsInForce)
{
    testsupport::TestEnv env;
    AccessLevels levels{};
    EXPECT_EQ(LoadAccessFile("", levels), AccessFileResult::WriteFailed);
    EXPECT_EQ(levels, DefaultAccessLevels());
    EXPECT_EQ(LoadAccessFile(env.DataDir() / "missing" / "Access.dat", levels), AccessFileResult::WriteFailed);
    EXPECT_EQ(levels, DefaultAccessLevels());
}

TEST(ControllerNameFile, DefaultBytes)
{
    // The order, the repeated entries and the runs of spaces are all part of the format. The text
    // has 23 lines, just enough for the file to be kept at the next start.
    const std::string golden =
        "KP-318E\r\nKP-5xx/6xxE\r\nKP-284E\r\nKP-___E\r\nKP-___E\r\n537E\r\n539E\r\n546E  5K\r\n546E  Old\r\n"
        "546Ei Old\r\n643EF 1920\r\n643E_Lift\r\n649E Old\r\n643EF 1450\r\n558H Old\r\n552/575H/563H V3\r\n"
        "558/569H      V3\r\n649E V3\r\n546E V3/i\r\n284E\r\n643EF V3\r\nLT-300\r\n643EF V9\r\n";
    EXPECT_EQ(DefaultControllerNameFile(), golden);
}

// What counts is the number of reads the content takes, not what the lines say. Other texts are
// kept at 23 reads, and an unended last line is one read more: 22 and "tail" make 23.
TEST(ControllerNameFile, TwentyTwoLinesAreReplacedTwentyThreeKept)
{
    struct Case {
        const char* name;
        bool exists;
        std::string content;
        bool kept;
    };
    const std::vector<Case> cases = {
        {"missing", false, "", false},
        {"empty", true, "", false},
        {"22 lines", true, Lines(22), false},
        {"23 lines of other texts", true, Lines(23, "Model "), true},
        {"30 lines", true, Lines(30), true},
        // 21 lines, two of them of 60 characters, which count as two reads each: 23 in all.
        {"long lines count twice", true, Lines(19) + std::string(60, 'a') + "\r\n" + std::string(60, 'b') + "\r\n",
         true},
        {"22 lines and a last one without an end", true, Lines(22) + "tail", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TestEnv env;
        const fs::path file = env.DataDir() / "ControllerName.txt";
        if (c.exists) WriteBytes(file, c.content);
        const auto r = EnsureControllerNames(env.DataDir());
        if (c.kept) {
            EXPECT_EQ(r, ControllerNamesResult::Kept);
            EXPECT_EQ(ReadBytes(file), c.content);
        } else {
            EXPECT_EQ(r, ControllerNamesResult::Written);
            EXPECT_EQ(ReadBytes(file), DefaultControllerNameFile());
            // The 22-line file is replaced but first copied aside; the missing and the empty one
            // leave no copy.
            EXPECT_EQ(KeptCopies(env.DataDir(), "ControllerName.txt"), c.content.empty() ? 0 : 1);
        }
    }
}

TEST(ControllerNameFile, ReadsOfFortyNineCharacters)
{
    // 48 characters and the line end fit one read; 49 characters take two (the second empty).
    const auto lines = ReadControllerNameLines(std::string(48, 'x') + "\r\n" + std::string(49, 'y') + "\r\nz", 10);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], std::string(48, 'x'));
    EXPECT_EQ(lines[1], std::string(49, 'y'));
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[3], "z");
}

TEST(ControllerNameFile, ReadOnlyFolderIsReportedNotFatal)
{
    // Permission bits do not hold root back, so the write would succeed and the expected failure
    // would not come.
    if (::geteuid() == 0) GTEST_SKIP() << "root writes everywhere";
    testsupport::TestEnv env;
    // The folder can still be listed and entered, but no file can be created in it.
    fs::permissions(env.DataDir(), fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(EnsureControllerNames(env.DataDir()), ControllerNamesResult::WriteFailed);
    // Write permission must return before the contents of the folder can be removed.
    fs::permissions(env.DataDir(), fs::perms::owner_all);
}
