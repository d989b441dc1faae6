// The temporary files of saves that were killed: the next save of the same target removes
// them, never another program's file of the common pattern, nor the file a live writer holds.

#include "platform/AtomicFile.h"

#include "tests/support/SaveKill.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

std::string Slurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::set<std::string> Names(const fs::path& dir)
{
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

// Saves the content in one call, with the signature WritePieces also has, so both can stand in the
// Writer table.
bool Replace(const fs::path& target, const std::string& content)
{
    return platform::ReplaceFileAtomically(target, content);
}

// Goes through Open, Write and Commit by hand. The chain stops at the first step that fails, so a
// failed Write is never committed, and the writer is destroyed on return either way.
bool WritePieces(const fs::path& target, const std::string& content)
{
    platform::AtomicFileWriter w;
    return w.Open(target) && w.Write(content.data(), content.size()) && w.Commit();
}

struct Writer {
    const char* name;
    std::function<bool(const fs::path&, const std::string&)> save;
};

} // namespace

TEST(AtomicFileLeftovers, TheNextSaveOfTheTargetRemovesWhatKilledSavesLeft)
{
    const Writer writers[] = {{"whole", Replace}, {"in pieces", WritePieces}};
    for (const auto& w : writers) {
        // A new environment for each way of saving, so the file counts below start from the same
        // three files.
        testsupport::TestEnv env;
        const fs::path dir = env.Root() / "d";
        fs::create_directories(dir);
        const fs::path target = dir / "plan.lan";
        std::ofstream(target) << "old";
        std::ofstream(dir / ".plan.lan.Ab12Cd") << "another program's";   // the common mkstemp pattern
        std::ofstream(dir / "other.lan") << "other";

        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(testsupport::RunSaveKilledAt([&] { w.save(target, "new"); }, 1, platform::SaveStep::Written),
                      testsupport::SaveEnd::Killed)
                << w.name;
        EXPECT_EQ(Slurp(target), "old") << w.name;
        // The four are the target, the two foreign files and the temporary file of the third
        // killed save. Had the killed saves removed nothing, three temporary files would make it
        // six.
        EXPECT_EQ(Names(dir).size(), 4u) << w.name << ": each killed save removed the one before it";

        ASSERT_TRUE(w.save(target, "newer")) << w.name;
        EXPECT_EQ(Slurp(target), "newer") << w.name;
        EXPECT_EQ(Names(dir), (std::set<std::string>{"plan.lan", ".plan.lan.Ab12Cd", "other.lan"})) << w.name;
    }
}

TEST(AtomicFileLeftovers, ALiveWritersTemporaryFileIsNotALeftover)
{
    testsupport::TestEnv env;
    const fs::path dir = env.Root() / "d";
    fs::create_directories(dir);
    const fs::path target = dir / "t.fpd";

    // This writer stays open in the same process while the other save runs on the same target, so
    // its temporary file must be told apart from one whose writer has died.
    platform::AtomicFileWriter upload;
    ASSERT_TRUE(upload.Open(target));
    ASSERT_TRUE(upload.Write("upload", 6));
    ASSERT_TRUE(platform::ReplaceFileAtomically(target, "other save"));
    // The target did not exist before, so the two are t.fpd, just made by the other save, and the
    // upload's own file.
    EXPECT_EQ(Names(dir).size(), 2u) << "the upload's temporary file is still there";
    ASSERT_TRUE(upload.Commit());
    // The later Commit wins: it replaces the content the other save put there in between.
    EXPECT_EQ(Slurp(target), "upload");
    EXPECT_EQ(Names(dir), std::set<std::string>{"t.fpd"});
}
