// The rights file, as the start-up loads it.
#include "server/app/AccessLevels.h"
#include "tests/fuzz/FuzzTarget.h"

bool FuzzRightsFile(const std::uint8_t* data, std::size_t size)
{
    AccessLevels levels = DefaultAccessLevels();
    return LoadAccessFile(FuzzFile("Access.dat", data, size), levels) == AccessFileResult::Loaded;
}
