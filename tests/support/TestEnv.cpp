/*
 * Gives a test its own temporary config, runtime and data directories and points the XDG variables
 * at them, then restores the variables and deletes the tree. The environment belongs to the whole
 * process, so programs spawned meanwhile inherit these paths.
 */
#include "tests/support/TestEnv.h"

#include <cstdlib>
#include <stdexcept>
#include <unistd.h>

namespace testsupport {

namespace {
// The result keeps an unset variable apart from an empty one, so RestoreEnv can unset it again.
bool SaveEnv(const char* name, std::string& out)
{
    const char* v = std::getenv(name);
    if (!v) return false;
    out = v;
    return true;
}
void RestoreEnv(const char* name, bool had, const std::string& value)
{
    if (had) ::setenv(name, value.c_str(), 1);
    else ::unsetenv(name);
}
} // namespace

TestEnv::TestEnv()
{
    // mkdtemp replaces the X's in this string, which then holds the real path.
    std::string tmpl = (std::filesystem::temp_directory_path() / "pelox-test-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    root_ = tmpl;
    std::filesystem::create_directories(ConfigHome() / "PELOX" / "devices");
    std::filesystem::create_directories(RuntimeHome());
    std::filesystem::create_directories(DataDir());
    std::filesystem::permissions(RuntimeHome(), std::filesystem::perms::owner_all);
    hadConfig_ = SaveEnv("XDG_CONFIG_HOME", oldConfig_);
    hadRuntime_ = SaveEnv("XDG_RUNTIME_DIR", oldRuntime_);
    ::setenv("XDG_CONFIG_HOME", ConfigHome().c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", RuntimeHome().c_str(), 1);
}

TestEnv::~TestEnv()
{
    RestoreEnv("XDG_CONFIG_HOME", hadConfig_, oldConfig_);
    RestoreEnv("XDG_RUNTIME_DIR", hadRuntime_, oldRuntime_);
    // With an error code a failed removal does not throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
}

void TestEnv::LinkDevice(const std::string& comName, const std::filesystem::path& target) const
{
    auto link = ConfigHome() / "PELOX" / "devices" / comName;
    std::error_code ec;
    // Removes an earlier link, not its target; create_symlink would throw if the name were taken.
    std::filesystem::remove(link, ec);
    std::filesystem::create_symlink(target, link);
}

} // namespace testsupport
