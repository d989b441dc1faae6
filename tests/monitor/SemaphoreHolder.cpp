// qrv_semaphore_holder: plays 537Server holding "McuMsgServer" from another process.
// Creates the semaphore and takes it, prints "held"; on a line from stdin releases it and
// prints "released"; ends at the end of its input. Exit 1 when it cannot take the semaphore.

#include "platform/NamedSemaphore.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <unistd.h>

int main()
{
    auto semaphore = platform::NamedSemaphore::Create("McuMsgServer");
    if (!semaphore || !semaphore->Wait(std::chrono::seconds(5))) return 1;
    std::puts("held");
    std::fflush(stdout);
    char c;
    while (::read(STDIN_FILENO, &c, 1) == 1 && c != '\n') {
    }
    semaphore->Release();
    std::puts("released");
    std::fflush(stdout);
    while (::read(STDIN_FILENO, &c, 1) == 1) {
    }
    return 0;
}
