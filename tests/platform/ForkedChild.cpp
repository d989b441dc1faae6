/*
 * Runs a function in a forked process with two pipes to it: one brings the child's ready byte up,
 * the other takes the parent's go byte down. WaitReady pairs with Ready, Go with AwaitParent, and
 * Join or Kill reaps the child. A pid_ of -1 means there is no child to wait for.
 */
#include "tests/platform/ForkedChild.h"

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace platformtest {

namespace {

// When the other side has closed its end, poll returns as well and read gives 0, so a vanished
// peer yields false without waiting out the limit.
bool AwaitByte(int fd, std::chrono::milliseconds limit)
{
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(limit.count())) <= 0) return false;
    char c;
    return ::read(fd, &c, 1) == 1;
}

} // namespace

void ChildSide::Ready()
{
    const char c = 'r';
    [[maybe_unused]] auto w = ::write(readyFd_, &c, 1);
}

bool ChildSide::AwaitParent(std::chrono::milliseconds limit) { return AwaitByte(goFd_, limit); }

ForkedChild::ForkedChild(const std::function<int(ChildSide&)>& body)
{
    int ready[2], go[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) return;
    if (::pipe2(go, O_CLOEXEC) != 0) {
        ::close(ready[0]);
        ::close(ready[1]);
        return;
    }
    // Each side closes the ends it does not use. If the child kept go[1], its own copy would hold
    // the pipe open and AwaitParent would not notice that the parent has gone.
    pid_ = ::fork();
    if (pid_ == 0) {
        ::close(ready[0]);
        ::close(go[1]);
        ChildSide side(ready[1], go[0]);
        ::_exit(body(side));
    }
    ::close(ready[1]);
    ::close(go[0]);
    readyRead_ = ready[0];
    goWrite_ = go[1];
}

ForkedChild::~ForkedChild()
{
    Kill();
    if (readyRead_ >= 0) ::close(readyRead_);
    if (goWrite_ >= 0) ::close(goWrite_);
}

bool ForkedChild::WaitReady(std::chrono::milliseconds limit) { return pid_ > 0 && AwaitByte(readyRead_, limit); }

void ForkedChild::Go()
{
    const char c = 'g';
    [[maybe_unused]] auto w = ::write(goWrite_, &c, 1);
}

int ForkedChild::Join(std::chrono::milliseconds limit)
{
    if (pid_ <= 0) return -1;
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        const pid_t r = ::waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            // Clearing pid_ after the reap keeps Kill and the destructor from signalling a process
            // id that the system may have given away again.
            pid_ = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        if (r < 0 || std::chrono::steady_clock::now() >= end) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    Kill();
    return -1;
}

void ForkedChild::Kill()
{
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);   // SIGKILL cannot be ignored: this returns
    pid_ = -1;
}

} // namespace platformtest
