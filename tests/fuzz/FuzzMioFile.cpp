// A .mio file of the I/O points as the download reads it: each 40-byte record decoded.
#include "server/tools/network/IoPointRecord.h"
#include "server/dialogs/ToolFiles.h"
#include "tests/fuzz/FuzzTarget.h"

bool FuzzMioFile(const std::uint8_t* data, std::size_t size)
{
    const auto file = ReadFileStart(FuzzFile("points.mio", data, size), MIO_FILE_SIZE);
    if (!file || file->size() < MIO_FILE_SIZE) return false;
    for (std::size_t i = 0; i < IO_POINTS; ++i)
        IoPointRecord::FromWire(std::span(*file).subspan(i * IO_POINT_RECORD_SIZE).first<IO_POINT_RECORD_SIZE>());
    return true;
}
