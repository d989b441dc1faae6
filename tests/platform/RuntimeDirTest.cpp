/*
 * Checks where the configuration, device and runtime folders are placed and with which access
 * rights. TestEnv provides temporary base folders, ScopedEnv changes single variables on top of
 * it, and ModeOf reads back the rights. The environment belongs to the whole process, so the
 * objects must go in reverse order of their creation, as block scope ensures.
 */
#include "platform/RuntimeDir.h"

#include "tests/support/TestEnv.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;

namespace {

mode_t ModeOf(const std::filesystem::path& p)
{
    struct stat st {};
    // lstat does not follow a symbolic link, so the link itself is judged. A missing path gives 0.
    return ::lstat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name)
    {
        // The old value is copied first, since setenv may invalidate the pointer from getenv.
        if (const char* old = std::getenv(name)) old_ = old, had_ = true;
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    ~ScopedEnv()
    {
        // had_ tells a variable that was set but empty from one that was not set.
        if (had_) ::setenv(name_, old_.c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass literals.
    const char* name_;
    std::string old_;
    bool had_ = false;
};

TEST(RuntimeDirTest, FoldersFollowTheEnvironment)
{
    testsupport::TestEnv env;
    EXPECT_EQ(ConfigDir(), env.ConfigHome() / "PELOX");
    EXPECT_EQ(DevicesDir(), env.ConfigHome() / "PELOX" / "devices");
    const auto runtime = RuntimeDir();
    EXPECT_EQ(runtime, env.RuntimeHome() / "PELOX");
    EXPECT_TRUE(std::filesystem::is_directory(runtime));
    EXPECT_EQ(ModeOf(runtime), 0700u);
}

TEST(RuntimeDirTest, ConfigFallsBackToHomeWhenUnsetOrRelative)
{
    testsupport::TestEnv env;
    const auto home = env.Root() / "home";
    std::filesystem::create_directories(home);
    ScopedEnv h("HOME", home.c_str());
    {
        ScopedEnv x("XDG_CONFIG_HOME", nullptr);
        EXPECT_EQ(ConfigDir(), home / ".config" / "PELOX");
        EXPECT_TRUE(std::filesystem::is_directory(home / ".config" / "PELOX"));
    }
    // A relative folder would depend on the working directory, so it counts as unset.
    ScopedEnv x("XDG_CONFIG_HOME", "relative/config");
    EXPECT_EQ(ConfigDir(), home / ".config" / "PELOX");
}

TEST(RuntimeDirTest, LooseModeIsTightened)
{
    testsupport::TestEnv env;
    const auto dir = env.RuntimeHome() / "PELOX";
    std::filesystem::create_directory(dir);
    ::chmod(dir.c_str(), 0755);
    // The existing folder is kept and its mode corrected from 0755 to 0700.
    EXPECT_EQ(RuntimeDir(), dir);
    EXPECT_EQ(ModeOf(dir), 0700u);
}

TEST(RuntimeDirTest, AFolderThatIsNotOursIsNotUsed)
{
    testsupport::TestEnv env;
    const auto elsewhere = env.Root() / "elsewhere";
    std::filesystem::create_directory(elsewhere);
    // The target is an ordinary folder of the same user, so it is the link that gets refused.
    std::filesystem::create_directory_symlink(elsewhere, env.RuntimeHome() / "PELOX");
    const auto dir = RuntimeDir();
    EXPECT_NE(dir, env.RuntimeHome() / "PELOX");
    EXPECT_EQ(dir, std::filesystem::path("/tmp/PELOX-" + std::to_string(::geteuid())));
}

TEST(RuntimeDirTest, WithoutXdgRuntimeDirTheTmpFolderIsUsed)
{
    testsupport::TestEnv env;
    ScopedEnv x("XDG_RUNTIME_DIR", nullptr);
    const auto dir = RuntimeDir();
    EXPECT_EQ(dir, std::filesystem::path("/tmp/PELOX-" + std::to_string(::geteuid())));
    EXPECT_EQ(ModeOf(dir), 0700u);
}

} // namespace
