// A second program for the exclusive-open tests, using the C interface as 537Server and
// Kestrin do:
//   serial_probe available N   exit 0 when IsPortAvailable(N) is 1, else 1
//   serial_probe hold N        opens port N, writes "open\n" or "fail\n", keeps the port open
//                              until its standard input closes (at most 30 s)

#include "serial/include/PeloxComm.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <unistd.h>

namespace {
constexpr int kHoldLimitMs = 30000;
}

int main(int argc, char** argv)
{
    if (argc != 3) return 2;
    const int index = std::atoi(argv[2]);
    if (std::strcmp(argv[1], "available") == 0) return IsPortAvailable(index) == 1 ? 0 : 1;
    if (std::strcmp(argv[1], "hold") != 0) return 2;

    PeloxPort* port = CreatePPort();
    const bool open = port && OpenPComm(port, index) == 1;
    std::fputs(open ? "open\n" : "fail\n", stdout);
    std::fflush(stdout);
    if (open) {
        pollfd p{STDIN_FILENO, POLLIN, 0};
        char c;
        while (::poll(&p, 1, kHoldLimitMs) > 0 && ::read(STDIN_FILENO, &c, 1) > 0) {
        }
    }
    DeletePPort(port);
    return open ? 0 : 1;
}
