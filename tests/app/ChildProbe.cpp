// A child program for the spawner's tests: writes its arguments, its open descriptors and
// its blocked signals to the file named by PELOX_PROBE_OUT, one item to a line.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <string>

int main(int argc, char** argv)
{
    const char* out = std::getenv("PELOX_PROBE_OUT");
    if (!out) return 2;
    std::string text;
    for (int i = 0; i < argc; ++i) text += std::string("arg ") + argv[i] + "\n";
    if (DIR* d = ::opendir("/proc/self/fd")) {
        const int self = ::dirfd(d);
        while (dirent* e = ::readdir(d)) {
            if (e->d_name[0] == '.') continue;
            if (std::atoi(e->d_name) == self) continue;
            text += std::string("fd ") + e->d_name + "\n";
        }
        ::closedir(d);
    }
    sigset_t blocked;
    sigprocmask(SIG_BLOCK, nullptr, &blocked);
    for (int s = 1; s < 32; ++s)
        if (sigismember(&blocked, s)) text += "blocked " + std::to_string(s) + "\n";
    const std::string tmp = std::string(out) + ".tmp";
    FILE* f = std::fopen(tmp.c_str(), "w");
    if (!f) return 3;
    std::fputs(text.c_str(), f);
    std::fclose(f);
    std::rename(tmp.c_str(), out);
    return 0;
}
