/*
 * Tests the rules that named events and semaphores have in common: which names are accepted, and
 * how long an object exists. An object counts as existing while some process holds a live handle
 * to it, whatever files remain in the runtime folder. A forked child that is killed while holding
 * both kinds shows that a crash frees the names as well.
 */
#include "platform/NamedEvent.h"
#include "platform/NamedObject.h"
#include "platform/NamedSemaphore.h"

#include "tests/platform/ForkedChild.h"
#include "tests/support/TestEnv.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace platform;

namespace {

TEST(NamedObjectTest, ObjectNamesAreSafeFileNames)
{
    struct Case {
        std::string name;
        bool valid;
    };
    // The longest name accepted has 64 characters. The entry with the embedded zero gives its
    // length, 3, because a plain literal would end at the zero and test the valid name "a".
    const Case cases[] = {
        {"McuMsgServer", true},       {"PeloxUser07Event", true}, {"Velmor_Share-Mem.1", true},
        {std::string(64, 'a'), true}, {std::string(65, 'a'), false}, {"", false},
        {".hidden", false},           {"..", false},              {"a/b", false},
        {"../x", false},              {"a b", false},             {"a\\b", false},
        {std::string("a\0b", 3), false}, {"門禁", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsValidObjectName(c.name), c.valid) << c.name;

    // Object files lie in the PELOX folder under RuntimeHome, so "../escape" would land in
    // RuntimeHome itself; the last check looks for it there.
    testsupport::TestEnv env;
    EXPECT_EQ(NamedSemaphore::Create("../escape"), nullptr);
    EXPECT_EQ(NamedEvent::Create("a/b"), nullptr);
    EXPECT_FALSE(NamedObjectExists("../escape"));
    EXPECT_FALSE(std::filesystem::exists(env.RuntimeHome() / "escape"));
}

TEST(NamedObjectTest, ExistsExactlyWhileAHandleLives)
{
    testsupport::TestEnv env;
    EXPECT_FALSE(NamedObjectExists("VelmorSemaphore"));
    {
        auto s = NamedSemaphore::Create("VelmorSemaphore");
        ASSERT_NE(s, nullptr);
        EXPECT_TRUE(NamedObjectExists("VelmorSemaphore"));   // this process's handle counts too
        const auto file = env.RuntimeHome() / "PELOX" / "VelmorSemaphore";
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    // The file stays behind; without a live handle it is no object.
    EXPECT_TRUE(std::filesystem::exists(env.RuntimeHome() / "PELOX" / "VelmorSemaphore"));
    // The file is still on disk at this point, so a test for existence that looked at the file
    // alone would answer true.
    EXPECT_FALSE(NamedObjectExists("VelmorSemaphore"));
    EXPECT_EQ(NamedSemaphore::Open("VelmorSemaphore"), nullptr);
}

// A creator killed with SIGKILL leaves no object behind: not its semaphore, not its event.
TEST(NamedObjectTest, NothingIsLeftOfACreatorThatDied)
{
    testsupport::TestEnv env;
    platformtest::ForkedChild child([](platformtest::ChildSide& side) {
        auto s = NamedSemaphore::Create("VelmorSemaphore");
        auto e = NamedEvent::Create("McuThreadEvent");
        if (!s || !e || !s->TryWait()) return 1;
        // Ready is sent after both objects exist and the semaphore is taken, so the parent's
        // checks cannot run too early. AwaitParent then keeps the handles open until the kill.
        side.Ready();
        side.AwaitParent();
        return 0;
    });
    ASSERT_TRUE(child.WaitReady());
    // The parent has no handle of its own, so these answers come from the child's handles alone.
    EXPECT_TRUE(NamedObjectExists("VelmorSemaphore"));
    EXPECT_TRUE(NamedObjectExists("McuThreadEvent"));
    EXPECT_EQ(NamedEvent::Create("McuThreadEvent"), nullptr) << "a live waiting side holds the name";

    // Kill also reaps the child, so the system has closed its descriptors before the next checks
    // run.
    child.Kill();
    EXPECT_FALSE(NamedObjectExists("VelmorSemaphore"));
    EXPECT_FALSE(NamedObjectExists("McuThreadEvent"));
    EXPECT_EQ(NamedSemaphore::Open("VelmorSemaphore"), nullptr);
    EXPECT_EQ(NamedEvent::Open("McuThreadEvent"), nullptr);

    // The name is free again: the dead creator's socket file is replaced.
    auto e = NamedEvent::Create("McuThreadEvent");
    ASSERT_NE(e, nullptr);
    auto setter = NamedEvent::Open("McuThreadEvent");
    ASSERT_NE(setter, nullptr);
    EXPECT_TRUE(setter->Set());
    EXPECT_TRUE(e->Wait(std::chrono::seconds(5)));
}

} // namespace
