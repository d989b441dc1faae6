/*
 * Unpacks a 40-byte I/O point record into fields and packs it again. FromWire and Wire use the
 * same offsets and must change together; bytes without a field are dropped on reading and written
 * as 0.
 */
#include "server/tools/IoPointRecord.h"

#include "platform/Cp950.h"

#include <algorithm>

namespace {

std::uint16_t Be16(std::span<const std::uint8_t, IO_POINT_RECORD_SIZE> w, std::size_t at)
{
    return static_cast<std::uint16_t>(w[at] << 8 | w[at + 1]);
}

void PutBe16(std::array<std::uint8_t, IO_POINT_RECORD_SIZE>& w, std::size_t at, std::uint16_t v)
{
    w[at] = static_cast<std::uint8_t>(v >> 8);
    w[at + 1] = static_cast<std::uint8_t>(v);
}

} // namespace

IoPointRecord IoPointRecord::FromWire(std::span<const std::uint8_t, IO_POINT_RECORD_SIZE> w)
{
    IoPointRecord r;
    r.kind = w[0];
    r.point = w[2];
    r.maintenanceHours = Be16(w, 6);
    r.runHours = Be16(w, 8);
    const auto nameBegin = w.begin() + 10;
    // The name ends at its first NUL, or takes the full 16 bytes when there is none.
    r.name.assign(nameBegin, std::find(nameBegin, nameBegin + IO_POINT_NAME_SIZE, 0));
    r.minRunSeconds = w[26];
    r.minStopSeconds = w[27];
    r.runCount = Be16(w, 28);
    r.maintenanceCount = Be16(w, 30);
    r.switches = w[34];
    return r;
}

std::array<std::uint8_t, IO_POINT_RECORD_SIZE> IoPointRecord::Wire() const
{
    // Zeroed first, which supplies both the unused bytes and the padding after a short name.
    std::array<std::uint8_t, IO_POINT_RECORD_SIZE> w{};
    w[0] = kind;
    w[2] = point;
    PutBe16(w, 6, maintenanceHours);
    PutBe16(w, 8, runHours);
    const std::size_t n = platform::Cp950FitLength(name, IO_POINT_NAME_SIZE);
    std::copy_n(name.begin(), n, w.begin() + 10);
    w[26] = minRunSeconds;
    w[27] = minStopSeconds;
    PutBe16(w, 28, runCount);
    PutBe16(w, 30, maintenanceCount);
    w[34] = switches;
    return w;
}
