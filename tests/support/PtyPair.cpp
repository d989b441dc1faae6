/*
 * Opens a pty master, unlocks its slave and holds the slave open in raw mode until the object
 * goes.
 */
#include "tests/support/PtyPair.h"

#include <fcntl.h>
#include <stdexcept>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace testsupport {

PtyPair::PtyPair()
{
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
        throw std::runtime_error("no pty");
    char name[128];
    if (::ptsname_r(master_, name, sizeof name) != 0) throw std::runtime_error("no pty name");
    slavePath_ = name;
    keepSlave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    // Raw mode stops the terminal from echoing or translating binary bytes. If the slave cannot be
    // opened, the pair is still usable without this step.
    if (keepSlave_ >= 0) {
        termios t{};
        if (::tcgetattr(keepSlave_, &t) == 0) {
            ::cfmakeraw(&t);
            ::tcsetattr(keepSlave_, TCSANOW, &t);
        }
    }
}

PtyPair::~PtyPair()
{
    if (keepSlave_ >= 0) ::close(keepSlave_);
    if (master_ >= 0) ::close(master_);
}

} // namespace testsupport
