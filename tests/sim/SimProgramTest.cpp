// The pelox-sim program end to end: started with pipes, reached through its COM link, stopped
// with SIGTERM. Every wait is bounded; the child is ended by its pid only.

#include "tests/sim/SimClient.h"
#include "tests/support/Hex.h"
#include "tests/support/TestEnv.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Starts the simulator as a child process and checks it from outside through three channels:
// status lines on its stdout, commands on its stdin and frames over the serial link it publishes.
// SimProgram owns the pipe ends and the pid. The first test reads the start-up lines in order,
// exchanges frames while steering the child by commands, then ends it with SIGTERM; the second
// expects start-up to be refused. A TestEnv has to exist before a SimProgram is made, because the
// child inherits the config directory through the environment.
extern char** environ;

using namespace simtest;
using testsupport::ToHex;
using testsupport::WaitFor;

namespace {

constexpr std::chrono::milliseconds START_WAIT{10000};
constexpr std::chrono::milliseconds EXIT_WAIT{10000};

class SimProgram {
public:
    explicit SimProgram(const std::vector<std::string>& args)
    {
        int in[2], out[2];
        // Close-on-exec keeps these four descriptors out of the child; the dup2 actions below make
        // copies on 0 and 1 that survive the exec.
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&fa, out[1], STDOUT_FILENO);
        std::vector<std::string> all{PELOX_SIM_PROGRAM};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        // argv points into the strings of `all`, so that vector must stay unchanged until the
        // spawn is done.
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        const int rc = ::posix_spawn(&pid_, PELOX_SIM_PROGRAM, &fa, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&fa);
        ::close(in[0]);
        ::close(out[1]);
        toChild_ = in[1];
        fromChild_ = out[0];
        if (rc != 0) throw std::runtime_error("spawn");
    }

    ~SimProgram()
    {
        // A child already reaped by WaitExit is left alone, since its pid may belong to another
        // process by then.
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (toChild_ >= 0) ::close(toChild_);
        ::close(fromChild_);
    }

    // The next line of the child's stdout, "" when none comes in time.
    std::string ReadLine(std::chrono::milliseconds limit)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (buffer_.find('\n') == std::string::npos) {
            // Rounding up matters: with 0.4 ms left, truncation would give 0 and end the wait
            // early, while ceil lets poll wait 1 ms.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0) return {};
            pollfd p{fromChild_, POLLIN, 0};
            // A timeout or an interrupted poll goes back to the deadline check, which decides
            // whether to give up.
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
            char buf[256];
            const ssize_t n = ::read(fromChild_, buf, sizeof buf);
            // At end of file or on an error an unfinished line stays in buffer_ and is not
            // returned.
            if (n <= 0) return {};
            buffer_.append(buf, static_cast<std::size_t>(n));
        }
        const auto nl = buffer_.find('\n');
        std::string line = buffer_.substr(0, nl);
        // One read may bring several lines at once; what follows the newline is kept for the next
        // call.
        buffer_.erase(0, nl + 1);
        return line;
    }

    void WriteLine(const std::string& line)
    {
        const std::string s = line + "\n";
        ASSERT_EQ(::write(toChild_, s.data(), s.size()), static_cast<ssize_t>(s.size()));
    }

    void Signal(int sig) { ::kill(pid_, sig); }

    // The exit status, -1 when the child has not ended within the wait.
    int WaitExit(std::chrono::milliseconds limit)
    {
        int status = 0;
        const bool ended = WaitFor([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; }, limit);
        if (!ended) return -1;
        exited_ = true;
        // A death by signal gives 128 plus its number, so a SIGTERM (15) that the program did not
        // handle would show as 143, not 0.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

private:
    pid_t pid_ = -1;
    bool exited_ = false;
    int toChild_ = -1, fromChild_ = -1;
    std::string buffer_;
};

} // namespace

TEST(SimProgram, ServesItsComLinkUntilTerminated)
{
    testsupport::TestEnv env;
    const auto link = env.ConfigHome() / "PELOX" / "devices" / "COM4";
    std::filesystem::create_symlink("/nonexistent/old-pty", link);   // a stale link is replaced

    SimProgram sim({"--port", "COM4", "--node", "1", "--node", "5:type=9", "--events", "1:2"});
    const std::string slave = sim.ReadLine(START_WAIT);
    ASSERT_EQ(slave.rfind("slave /dev/pts/", 0), 0u) << slave;
    EXPECT_EQ(sim.ReadLine(START_WAIT), "link " + link.string());
    ASSERT_EQ(sim.ReadLine(START_WAIT), "ready");
    EXPECT_EQ(std::filesystem::read_symlink(link), slave.substr(6));

    SimClient client(link);
    client.WriteHex("7E 04 01 25 DB 01 00");
    const auto event = client.ReadFrame();
    // LEN counts the bytes after itself, so 0x1C = 28 plus the start byte and LEN make 30.
    ASSERT_EQ(event.size(), 30u) << ToHex(event);
    EXPECT_EQ(ToHex(event).substr(0, 11), "7E 1C 01 03") << "LEN 28, node 1, RSP_DATA";
    EXPECT_GE(event[10], 1);   // month
    EXPECT_LE(event[10], 12);
    // The high byte comes first: 04 D2 is 4 * 256 + 210 = 1234.
    EXPECT_EQ(event[13] * 256 + event[14], 1234) << "the oldest of the two queued events";

    sim.WriteLine("event 5 AA BB");
    EXPECT_EQ(sim.ReadLine(REPLY_WAIT), "ok 1");
    sim.WriteLine("fault 1 badsum 1");
    EXPECT_EQ(sim.ReadLine(REPLY_WAIT), "ok");
    // A refused fault must leave the badsum set before it in force; the next exchange depends on
    // that.
    sim.WriteLine("fault 1 sticky");
    EXPECT_EQ(sim.ReadLine(REPLY_WAIT), "error: unknown fault sticky");
    // The right sum is the low byte of 01 + 01 + FF, which is 01; the 02 here is the spoilt one.
    EXPECT_EQ(client.Exchange("7E 07 01 37 44 45 4C 84 91 00"), "7E 04 01 01 FF 02");
    EXPECT_EQ(client.Exchange("7E 04 05 25 DF 09 00"), "7E 06 05 03 AA BB E8 55");
    sim.WriteLine("pending 1");
    EXPECT_EQ(sim.ReadLine(REPLY_WAIT), "ok 1") << "the delete was taken although its reply was spoilt";

    sim.Signal(SIGTERM);
    EXPECT_EQ(sim.WaitExit(EXIT_WAIT), 0);
    // symlink_status looks at the link itself. A plain exists() would follow it and also be false
    // for a link left behind with its pty gone.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link))) << "its link is removed";
}

TEST(SimProgram, RefusesBadArgumentsAndForeignFiles)
{
    testsupport::TestEnv env;
    {
        SimProgram sim({"--port", "COM4", "--node", "300"});
        EXPECT_EQ(sim.WaitExit(EXIT_WAIT), 2);
    }
    // A regular file where the link would go is never replaced.
    const auto file = env.ConfigHome() / "PELOX" / "devices" / "COM5";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // child starts.
    std::ofstream(file) << "keep me";
    {
        SimProgram sim({"--port", "COM5", "--node", "1"});
        EXPECT_EQ(sim.WaitExit(EXIT_WAIT), 1);
    }
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(file)));
    std::ifstream in(file);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "keep me");
}
