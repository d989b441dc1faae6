#include "sim/SimPty.h"

#include <fcntl.h>
#include <stdexcept>
#include <stdlib.h>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

void CloseFd(int& fd)
{
    if (fd >= 0) ::close(fd);
    fd = -1;
}

} // namespace

SimPty::SimPty(const char* owner)
{
    const std::string who(owner);
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
        CloseFd(master_);
        throw std::runtime_error(who + ": no pty");
    }
    char name[128];
    if (::ptsname_r(master_, name, sizeof name) != 0) {
        CloseFd(master_);
        throw std::runtime_error(who + ": no pty name");
    }
    slavePath_ = name;
    // Only held open, never read or written.
    keepSlave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    termios t{};
    if (keepSlave_ < 0 || ::tcgetattr(keepSlave_, &t) != 0) {
        CloseFd(keepSlave_);
        CloseFd(master_);
        throw std::runtime_error(who + ": cannot set up the pty");
    }
    // The termios belong to the tty, not to a descriptor, so setting them here holds for the
    // client's later opens too.
    ::cfmakeraw(&t);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    ::tcsetattr(keepSlave_, TCSANOW, &t);
}

SimPty::~SimPty()
{
    CloseFd(keepSlave_);
    CloseFd(master_);
}
