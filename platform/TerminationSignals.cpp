/*
 * Passes signals from their handler to ordinary code through a pipe: each arrives as one byte
 * holding its number, and Drain folds the waiting bytes into two flags.
 */
#include "platform/TerminationSignals.h"

#include <initializer_list>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int g_pipe[2] = {-1, -1};

void OnSignal(int sig)
{
    // The handler can interrupt code that is about to check errno, so write must not change it.
    const int saved = errno;
    const unsigned char b = static_cast<unsigned char>(sig);
    if (g_pipe[1] >= 0) {
        const ssize_t n = ::write(g_pipe[1], &b, 1);   // a full pipe already says enough
        (void)n;
    }
    errno = saved;
}

} // namespace

bool TerminationSignals::Install()
{
    if (g_pipe[0] >= 0) return true;
    // Non-blocking at both ends: the handler cannot hang on a full pipe, and Drain stops when it
    // is empty.
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    bool ok = true;
    // With ok last, sigaction still runs for the remaining signals after one has failed.
    for (int s : {SIGTERM, SIGINT, SIGHUP}) ok = ::sigaction(s, &sa, nullptr) == 0 && ok;
    sa.sa_flags = SA_RESTART | SA_NOCLDSTOP;
    ok = ::sigaction(SIGCHLD, &sa, nullptr) == 0 && ok;
    return ok;
}

int TerminationSignals::Fd()
{
    return g_pipe[0];
}

SignalsSeen TerminationSignals::Drain()
{
    SignalsSeen seen;
    if (g_pipe[0] < 0) return seen;
    unsigned char buf[64];
    for (;;) {
        const ssize_t n = ::read(g_pipe[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        for (ssize_t i = 0; i < n; ++i) {
            if (buf[i] == SIGCHLD)
                seen.child = true;
            else
                seen.terminate = true;
        }
    }
    return seen;
}
