#pragma once
// The child program that the start-up may start (Settings/CallProcess, ChildProcess,
// ChildProcessCmd): started with posix_spawn from an argument vector split from the command
// line, never through a shell, so no character of the settings can make it run anything else.
// The child inherits no descriptor but the standard three, starts with the default signal
// handling and an empty signal mask in a process group of its own, with the server's
// environment and current folder. The server neither waits for it nor ends it; ChildReaper
// collects its exit status when it ends, so it never lingers as a zombie.

#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

// Splits a command line into arguments as the system's programs split theirs: blanks and tabs
// separate; double quotes group (and "" inside quotes is one quote); 2n backslashes before a
// quote give n backslashes and the quote acts, 2n + 1 give n and a literal quote; other
// backslashes are literal.
std::vector<std::string> SplitCommandLine(std::string_view line);

// The argument vector for `program` with `commandLine`: the program is argument 0; a first
// argument that names the program itself (the whole path or its file name), as command lines
// conventionally begin, is taken as argument 0 rather than passed on.
std::vector<std::string> ChildArguments(std::string_view program, std::string_view commandLine);

// Collects the exit status of the children it started. User-interface thread.
class ChildReaper {
public:
    // Starts `program` with `commandLine`. The new process's id, or -1 when it could not be
    // started (an empty name, no such file, not executable); nothing is left running then.
    pid_t Start(std::string_view program, std::string_view commandLine);
    // Collects every started child that has ended; never waits. The number still running.
    std::size_t Reap();

private:
    std::vector<pid_t> children_;
};
