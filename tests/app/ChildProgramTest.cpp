// The child program: the command line split into arguments (never a shell), the spawn with
// nothing of the server inherited, and the reaping.

#include "server/app/ChildProgram.h"
#include "tests/support/TestEnv.h"
#include "tests/support/WaitFor.h"

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(ChildProgram, SplitCommandLine)
{
    using V = std::vector<std::string>;
    struct Case {
        const char* line;
        V args;
    };
    const std::vector<Case> cases = {
        {"", V{}},
        {"   \t ", V{}},
        {"a b\tc", V{"a", "b", "c"}},
        {"\"C:\\Program Files\\x.exe\" -q", V{"C:\\Program Files\\x.exe", "-q"}},
        {"a\"b c\"d", V{"ab cd"}},
        {"\"\"", V{""}},
        {"a\\\\b", V{"a\\\\b"}},               // backslashes not before a quote are literal
        {"a\\\"b", V{"a\"b"}},                 // \" is a quote
        {"a\\\\\"b c\"", V{"a\\b c"}},         // \\" is a backslash, then the quote acts
        {"a\\\\\\\"b", V{"a\\\"b"}},           // \\\" is a backslash and a quote
        {"\"a\"\"b\"", V{"a\"b"}},             // "" inside quotes is one quote
        {"x; rm -rf / | y $(z) `w`", V{"x;", "rm", "-rf", "/", "|", "y", "$(z)", "`w`"}},
        {"\"unterminated quote", V{"unterminated quote"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(SplitCommandLine(c.line), c.args);
    }
}

TEST(ChildProgram, ArgumentZeroIsTheProgram)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(ChildArguments("/opt/x/client", ""), (V{"/opt/x/client"}));
    EXPECT_EQ(ChildArguments("/opt/x/client", "-a b"), (V{"/opt/x/client", "-a", "b"}));
    EXPECT_EQ(ChildArguments("/opt/x/client", "client -a"), (V{"/opt/x/client", "-a"}));
    EXPECT_EQ(ChildArguments("/opt/x/client", "/opt/x/client -a"), (V{"/opt/x/client", "-a"}));
    EXPECT_EQ(ChildArguments("/opt/x/client", "other -a"), (V{"/opt/x/client", "other", "-a"}));
}

TEST(ChildProgram, BadProgramsStartNothing)
{
    testsupport::TestEnv env;
    const fs::path notExecutable = env.DataDir() / "plain.txt";
    std::ofstream(notExecutable) << "#!/bin/sh\necho hi\n";
    ChildReaper reaper;
    for (const std::string& program : {std::string(), std::string("/no/such/program"), notExecutable.string(),
                                      env.DataDir().string()}) {
        SCOPED_TRACE(program);
        EXPECT_EQ(reaper.Start(program, "-x"), -1);
    }
    EXPECT_EQ(reaper.Reap(), 0u);
}

TEST(ChildProgram, StartsWithArgumentsOnlyAndIsReaped)
{
    testsupport::TestEnv env;
    const fs::path out = env.DataDir() / "probe.txt";
    ::setenv("PELOX_PROBE_OUT", out.c_str(), 1);
    // A descriptor of the server that must not reach the child, and a blocked signal.
    const int leak = ::open("/dev/null", O_RDONLY);   // not close-on-exec
    ASSERT_GE(leak, 3);
    sigset_t block, old;
    sigemptyset(&block);
    sigaddset(&block, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &block, &old);

    ChildReaper reaper;
    const pid_t pid = reaper.Start(CHILD_PROBE_PATH, "app_child_probe \"two words\" ;echo $HOME");
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    ::close(leak);
    ::unsetenv("PELOX_PROBE_OUT");
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(testsupport::WaitFor([&] { return fs::exists(out); }, 10s));
    std::ifstream in(out);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text.substr(0, text.find("fd ")),
              std::string("arg ") + CHILD_PROBE_PATH + "\narg two words\narg ;echo\narg $HOME\n");
    EXPECT_EQ(text.find("fd " + std::to_string(leak) + "\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("blocked"), std::string::npos) << text;
    // Collected once it has ended: no zombie is left.
    EXPECT_TRUE(testsupport::WaitFor([&] { return reaper.Reap() == 0; }, 10s));
    EXPECT_FALSE(fs::exists("/proc/" + std::to_string(pid)));
}
