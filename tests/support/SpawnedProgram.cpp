/*
 * Spawns a program with stdout and stderr on one pipe and an edited copy of the environment, then
 * lets the test poll its output and exit. The pid is the shared state: it is positive from a
 * successful spawn until WaitExit reaps the child, and the destructor kills only in that span.
 */
#include "tests/support/SpawnedProgram.h"

#include "tests/support/WaitFor.h"

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testsupport {

SpawnedProgram::SpawnedProgram(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv,
                               const std::vector<std::string>& dropEnv)
{
    int out[2];
    // Without a pipe nothing is spawned, and Started() stays false.
    if (::pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&fa, out[1], STDERR_FILENO);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        // The "=" makes the whole name match: dropping "HOME" leaves "HOMEPAGE=x" in place.
        const bool dropped = std::any_of(dropEnv.begin(), dropEnv.end(),
                                         [&](const std::string& d) { return v.rfind(d + "=", 0) == 0; });
        if (!dropped) env.push_back(v);
    }
    for (const auto& e : extraEnv) env.push_back(e);
    std::vector<char*> argv, envp;
    // argv needs writable strings, so the arguments are copied; the copies must outlive the spawn.
    auto a = args;
    for (auto& s : a) argv.push_back(s.data());
    argv.push_back(nullptr);
    for (auto& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    if (::posix_spawn(&pid_, a[0].c_str(), &fa, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
    ::close(out[1]);
    out_ = out[0];
    ::fcntl(out_, F_SETFL, O_NONBLOCK);
}

SpawnedProgram::~SpawnedProgram()
{
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) ::close(out_);
}

// The pipe is non-blocking, so the loop takes what is there and stops; text_ keeps growing across
// calls.
const std::string& SpawnedProgram::Output()
{
    char buf[4096];
    ssize_t n;
    while ((n = ::read(out_, buf, sizeof buf)) > 0) text_.append(buf, static_cast<std::size_t>(n));
    return text_;
}

int SpawnedProgram::WaitExit(std::chrono::milliseconds limit)
{
    int status = 0;
    const bool ended = WaitFor([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; }, limit);
    if (!ended) return -1;
    // Forgetting the reaped pid keeps the destructor from killing a process that may have reused
    // it. Started() is false from here on.
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace testsupport
