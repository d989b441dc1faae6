// What the tools tell outside programs: the UpdateNode.txt line and UM_NODES_CHANGED.

#include "server/dialogs/AppendUpdateNodeLine.h"
#include "server/dialogs/PostNodesChanged.h"

#include "platform/WindowDirectory.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/file.h>
#include <unistd.h>

namespace {

std::string Slurp(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

TEST(UpdateNodeLine, AppendedWithCrLfKeepingWhatIsThere)
{
    testsupport::TestEnv env;
    std::filesystem::create_directories(env.DataDir());
    std::ofstream(env.DataDir() / "UpdateNode.txt", std::ios::binary) << "CTL:001 to 001\r\n";
    const std::string folder = env.DataDir().string() + "/";
    ASSERT_TRUE(AppendUpdateNodeLine(folder, 5, 12));
    ASSERT_TRUE(AppendUpdateNodeLine(env.DataDir().string(), 5, 5));
    EXPECT_EQ(Slurp(env.DataDir() / "UpdateNode.txt"), "CTL:001 to 001\r\nCTL:005 to 012\r\nCTL:005 to 005\r\n");
    EXPECT_EQ(UpdateNodeLine(254, 1), "CTL:254 to 001\r\n");
}

TEST(UpdateNodeLine, HeldElsewhereGivesUpAfterItsAttempts)
{
    testsupport::TestEnv env;
    std::filesystem::create_directories(env.DataDir());
    const auto path = env.DataDir() / "UpdateNode.txt";
    const int holder = ::open(path.c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    int pauses = 0;
    std::chrono::milliseconds paused{0};
    EXPECT_FALSE(AppendUpdateNodeLine(env.DataDir().string(), 5, 12, [&](std::chrono::milliseconds d) {
        ++pauses;
        paused += d;
    }));
    EXPECT_EQ(pauses, 19);   // 20 attempts
    EXPECT_EQ(paused, std::chrono::milliseconds(1900));
    ::close(holder);
    EXPECT_EQ(Slurp(path), "");
    // A missing folder fails the same bounded way.
    EXPECT_FALSE(AppendUpdateNodeLine((env.Root() / "nowhere").string(), 5, 12, [](auto) {}));
}

TEST(PostNodesChanged, OnlyTheFirstWindowTitledKaldorVigilReceives)
{
    testsupport::TestEnv env;
    auto other = platform::WindowRegistration::Register("XKaldor VIGIL");
    auto first = platform::WindowRegistration::Register("Kaldor VIGIL 3.2");
    auto second = platform::WindowRegistration::Register("Kaldor VIGIL");
    ASSERT_TRUE(other && first && second);
    EXPECT_TRUE(PostNodesChanged(NODES_CHANGED_PARAMETERS));
    const auto got = first->Receive();
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, (platform::WindowMessage{0x800, 1, 0}));
    EXPECT_FALSE(second->Receive());
    EXPECT_FALSE(other->Receive());
}

TEST(PostNodesChanged, NoFrontEndWindowNothingHappens)
{
    testsupport::TestEnv env;
    auto other = platform::WindowRegistration::Register("XKaldor VIGIL");
    ASSERT_TRUE(other);
    EXPECT_FALSE(PostNodesChanged(NODES_CHANGED_PLAN));
    EXPECT_FALSE(other->Receive());
    other.reset();
    EXPECT_FALSE(PostNodesChanged(NODES_CHANGED_PLAN));
}
