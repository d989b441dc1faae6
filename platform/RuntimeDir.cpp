#include "platform/RuntimeDir.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

constexpr const char* kSystemFolder = "PELOX";

// An environment variable that names an absolute folder; relative values are ignored.
std::filesystem::path AbsoluteFromEnv(const char* name)
{
    const char* v = std::getenv(name);
    if (!v || v[0] != '/') return {};
    return v;
}

std::filesystem::path HomeFolder()
{
    if (auto home = AbsoluteFromEnv("HOME"); !home.empty()) return home;
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buf(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd pw{};
    passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] == '/')
        return found->pw_dir;
    return {};
}

// Makes `dir` a folder that only we can enter: created 0700 when missing; refused when it is
// not a real folder (a symlink, say) or belongs to someone else; group and other bits dropped.
bool PreparePrivateFolder(const std::filesystem::path& dir)
{
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0) return false;
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return false;
    if ((st.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0) return false;
    return true;
}

} // namespace

std::filesystem::path ConfigDir()
{
    std::filesystem::path base = AbsoluteFromEnv("XDG_CONFIG_HOME");
    if (base.empty()) {
        auto home = HomeFolder();
        if (home.empty()) return {};
        base = home / ".config";
    }
    std::error_code ec;
    std::filesystem::create_directories(base, ec);
    auto dir = base / kSystemFolder;
    ::mkdir(dir.c_str(), 0700);   // an existing folder is kept as it is
    return dir;
}

std::filesystem::path DevicesDir()
{
    auto config = ConfigDir();
    if (config.empty()) return {};
    return config / "devices";
}

std::filesystem::path RuntimeDir()
{
    if (auto xdg = AbsoluteFromEnv("XDG_RUNTIME_DIR"); !xdg.empty()) {
        auto dir = xdg / kSystemFolder;
        if (PreparePrivateFolder(dir)) return dir;
    }
    auto fallback = std::filesystem::path("/tmp") / (std::string(kSystemFolder) + "-" + std::to_string(::geteuid()));
    if (PreparePrivateFolder(fallback)) return fallback;
    return {};
}

} // namespace platform
