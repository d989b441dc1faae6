#pragma once
// A program run by a test, with its output on a pipe; killed and reaped if still running when
// the object goes.

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

namespace testsupport {

class SpawnedProgram {
public:
    // args[0] is the program's path; extraEnv ("NAME=value") comes after the test's own
    // environment, of which the variables named in dropEnv are left out.
    SpawnedProgram(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv,
                   const std::vector<std::string>& dropEnv = {});
    ~SpawnedProgram();
    SpawnedProgram(const SpawnedProgram&) = delete;
    SpawnedProgram& operator=(const SpawnedProgram&) = delete;

    bool Started() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }
    // What it printed so far.
    const std::string& Output();
    // Its exit status once it ended within `limit` (128 + the signal when a signal ended it);
    // -1 while it runs.
    int WaitExit(std::chrono::milliseconds limit);

private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string text_;
};

} // namespace testsupport
