// A 318 program file (.drv, .mo1): parsed, summed and cut into its blocks.
#include "server/tools/network/McuProgramFile.h"

bool FuzzProgramFile(const std::uint8_t* data, std::size_t size)
{
    const auto f = McuProgramFile::Parse({data, size});
    if (!f) return false;
    f->Sum();
    f->Blocks();
    return true;
}
