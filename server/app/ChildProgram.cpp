/*
 * Turns a program name and a command line into an argument vector, starts the program and later
 * collects its exit status. Start gets its vector from ChildArguments, which relies on
 * SplitCommandLine; a successful start puts the process id into children_, and Reap takes it out
 * once the child has ended. Nothing else here waits for children, so an ended one stays
 * uncollected until Reap is called.
 */
#include "server/app/ChildProgram.h"

#include <initializer_list>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

std::vector<std::string> SplitCommandLine(std::string_view line)
{
    std::vector<std::string> args;
    std::size_t i = 0;
    const std::size_t n = line.size();
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (i < n) {
        while (i < n && blank(line[i])) ++i;
        if (i >= n) break;
        std::string arg;
        bool quoted = false;
        // A blank ends the argument only outside quotes; a quote left open runs to the end of the
        // line.
        while (i < n && (quoted || !blank(line[i]))) {
            if (line[i] == '\\') {
                std::size_t slashes = 0;
                while (i < n && line[i] == '\\') {
                    ++slashes;
                    ++i;
                }
                if (i < n && line[i] == '"') {
                    // Three backslashes and a quote give one backslash and a literal quote. Two
                    // give one backslash and leave i on the quote, which then opens or closes a
                    // group.
                    arg.append(slashes / 2, '\\');
                    if (slashes % 2 == 1) {
                        arg += '"';
                        ++i;
                    }
                    // An even count leaves the quote to act below.
                } else {
                    arg.append(slashes, '\\');
                }
                continue;
            }
            if (line[i] == '"') {
                if (quoted && i + 1 < n && line[i + 1] == '"') {
                    arg += '"';
                    i += 2;
                    continue;
                }
                quoted = !quoted;
                ++i;
                continue;
            }
            arg += line[i++];
        }
        // Pushed even when empty, so a bare pair of quotes passes an empty argument.
        args.push_back(std::move(arg));
    }
    return args;
}

std::vector<std::string> ChildArguments(std::string_view program, std::string_view commandLine)
{
    std::vector<std::string> args{std::string(program)};
    auto split = SplitCommandLine(commandLine);
    std::size_t first = 0;
    if (!split.empty()) {
        const std::string fileName = std::filesystem::path(std::string(program)).filename().string();
        // For program /opt/x/run the line "run -a" gives /opt/x/run and -a. Only the first
        // argument is compared, so a later "run" is passed on.
        if (split[0] == program || (!fileName.empty() && split[0] == fileName)) first = 1;
    }
    for (std::size_t i = first; i < split.size(); ++i) args.push_back(std::move(split[i]));
    return args;
}

pid_t ChildReaper::Start(std::string_view program, std::string_view commandLine)
{
    if (program.empty()) return -1;
    const std::string path(program);
    std::vector<std::string> args = ChildArguments(program, commandLine);
    // These pointers lead into the strings of args, which must stay unchanged until posix_spawn
    // returns.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    if (posix_spawn_file_actions_init(&actions) != 0) return -1;
    if (posix_spawnattr_init(&attr) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return -1;
    }
    // No descriptor of the server reaches the child but the standard three.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    // Ignored signals and the mask would otherwise carry over into the new program. The sets and
    // the group take effect only through the flags given below.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int s : {SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGCHLD, SIGQUIT}) sigaddset(&defaults, s);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    // Group 0 makes the child the leader of a new group, numbered by its own process id.
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, path.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;   // the failed child was collected by posix_spawn itself
    children_.push_back(pid);
    return pid;
}

std::size_t ChildReaper::Reap()
{
    for (auto it = children_.begin(); it != children_.end();) {
        int status = 0;
        const pid_t r = ::waitpid(*it, &status, WNOHANG);
        // ECHILD means there is no such child left to collect; keeping its id would hold it in the
        // list for good. A result of 0 means still running.
        if (r == *it || (r < 0 && errno == ECHILD))
            it = children_.erase(it);
        else
            ++it;
    }
    return children_.size();
}
