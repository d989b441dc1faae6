// The streaming atomic writer: the target changes only at Commit, with the mode asked for; a
// writer dropped or failing leaves the old file and no temporary file.

#include "platform/AtomicFile.h"

#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

std::string Slurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::size_t Entries(const fs::path& dir)
{
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

} // namespace

TEST(AtomicFileWriter, TargetChangesOnlyAtCommit)
{
    testsupport::TestEnv env;
    const fs::path dir = env.Root() / "w";
    fs::create_directories(dir);
    const fs::path target = dir / "t.fpd";
    { std::ofstream(target) << "old"; }

    {
        platform::AtomicFileWriter w;
        ASSERT_TRUE(w.Open(target, 0600));
        ASSERT_TRUE(w.Write("abc", 3));
        EXPECT_EQ(Slurp(target), "old");
        EXPECT_EQ(Entries(dir), 2u);   // the temporary file beside it
    }                                  // dropped: nothing changes, nothing is left
    EXPECT_EQ(Slurp(target), "old");
    EXPECT_EQ(Entries(dir), 1u);

    platform::AtomicFileWriter w;
    ASSERT_TRUE(w.Open(target, 0600));
    ASSERT_TRUE(w.Write("ab", 2));
    ASSERT_TRUE(w.Write("cd", 2));
    ASSERT_TRUE(w.Commit());
    EXPECT_EQ(Slurp(target), "abcd");
    EXPECT_EQ(Entries(dir), 1u);
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(w.Write("x", 1));   // committed: closed
}

TEST(AtomicFileWriter, AFolderThatCannotBeWrittenGivesTheSystemsText)
{
    testsupport::TestEnv env;
    platform::AtomicFileWriter w;
    EXPECT_FALSE(w.Open(env.Root() / "missing" / "t.SIF"));
    EXPECT_FALSE(w.Error().empty());
    EXPECT_FALSE(w.Commit());
}
