// A dial-up destination (.addr) as the dial-up window reads it.
#include "server/settings/DialupDestination.h"
#include "tests/fuzz/FuzzTarget.h"

bool FuzzAddrFile(const std::uint8_t* data, std::size_t size)
{
    const auto path = FuzzFile("site.addr", data, size);
    const auto d = ReadDestinationFile(path, "plan.lan", "0123");
    if (!d) return false;
    d->PlanFile();
    d->PhoneNumber();
    // A record of another length is rebuilt from the window's values: not the file's own.
    return size == DESTINATION_SIZE;
}
