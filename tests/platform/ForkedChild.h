#pragma once
// A forked child process for the cross-process tests of the named objects. Fork before the
// test starts any thread. The child runs `body`, which may tell the parent it is ready and
// then wait for the parent's word (bounded: it also ends when the parent goes away); the
// child ends with _exit(body's result) and never returns into the test framework.

#include <chrono>
#include <functional>
#include <sys/types.h>

namespace platformtest {

class ChildSide {
public:
    ChildSide(int readyFd, int goFd) : readyFd_(readyFd), goFd_(goFd) {}
    // Tells the parent that the child has done its set-up.
    void Ready();
    // Waits until the parent lets it go on (true) or the limit passes (false).
    bool AwaitParent(std::chrono::milliseconds limit = std::chrono::seconds(20));

private:
    int readyFd_;
    int goFd_;
};

class ForkedChild {
public:
    explicit ForkedChild(const std::function<int(ChildSide&)>& body);
    ~ForkedChild();   // kills and reaps a child that is still running
    ForkedChild(const ForkedChild&) = delete;
    ForkedChild& operator=(const ForkedChild&) = delete;

    bool Started() const { return pid_ > 0; }
    // True when the child said Ready within the limit.
    bool WaitReady(std::chrono::milliseconds limit = std::chrono::seconds(10));
    // Lets a child in AwaitParent go on.
    void Go();
    // The child's exit code once it ended within the limit; -1 when it had to be killed or
    // did not exit normally.
    int Join(std::chrono::milliseconds limit = std::chrono::seconds(10));
    // SIGKILL, then reaped.
    void Kill();

private:
    pid_t pid_ = -1;
    int readyRead_ = -1;
    int goWrite_ = -1;
};

} // namespace platformtest
