// modems.ini: the modem list as the modem chooser reads it.
#include "server/dialup/ModemList.h"
#include "tests/fuzz/FuzzTarget.h"

#include <string>

bool FuzzModemList(const std::uint8_t* data, std::size_t size)
{
    FuzzFile(std::string("config/PELOX/") + MODEM_LIST_PROGRAM + ".ini", data, size);
    return !ReadModemList(platform::Profile(MODEM_LIST_PROGRAM)).empty();
}
