// ControllerName.txt (CP950) as the tools read it: all 23 lines there, or not.
#include "server/app/ControllerNames.h"
#include "tests/fuzz/FuzzTarget.h"

bool FuzzControllerNames(const std::uint8_t* data, std::size_t size)
{
    FuzzFile(CONTROLLER_NAME_FILE, data, size);
    const auto lines = ReadControllerNameFile(FuzzScratch());
    return lines && lines->size() == CONTROLLER_NAME_LINES;
}
