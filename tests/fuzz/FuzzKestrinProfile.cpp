// Kestrin's profile: the data folder, the port and the kept window placement.
#include "monitor/KestrinProfile.h"
#include "tests/fuzz/FuzzTarget.h"

#include <string>

bool FuzzKestrinProfile(const std::uint8_t* data, std::size_t size)
{
    FuzzFile(std::string("config/PELOX/") + KESTRIN_PROGRAM + ".ini", data, size);
    const KestrinProfile p;
    p.DataFolder();
    p.Port();
    return p.Placement().has_value();
}
