#include "server/tools/network/IoPointRecord.h"

#include "platform/Cp950.h"
#include "platform/ByteOrder.h"

#include <algorithm>

IoPointRecord IoPointRecord::FromWire(std::span<const std::uint8_t, IO_POINT_RECORD_SIZE> w)
{
    IoPointRecord r;
    r.kind = w[0];
    r.point = w[2];
    r.maintenanceHours = platform::GetBe16(w.data() + 6);
    r.runHours = platform::GetBe16(w.data() + 8);
    const auto nameBegin = w.begin() + 10;
    r.name.assign(nameBegin, std::find(nameBegin, nameBegin + IO_POINT_NAME_SIZE, 0));
    r.minRunSeconds = w[26];
    r.minStopSeconds = w[27];
    r.runCount = platform::GetBe16(w.data() + 28);
    r.maintenanceCount = platform::GetBe16(w.data() + 30);
    r.switches = w[34];
    return r;
}

std::array<std::uint8_t, IO_POINT_RECORD_SIZE> IoPointRecord::Wire() const
{
    std::array<std::uint8_t, IO_POINT_RECORD_SIZE> w{};
    w[0] = kind;
    w[2] = point;
    platform::PutBe16(w.data() + 6, maintenanceHours);
    platform::PutBe16(w.data() + 8, runHours);
    const std::size_t n = platform::Cp950FitLength(name, IO_POINT_NAME_SIZE);
    std::copy_n(name.begin(), n, w.begin() + 10);
    w[26] = minRunSeconds;
    w[27] = minStopSeconds;
    platform::PutBe16(w.data() + 28, runCount);
    platform::PutBe16(w.data() + 30, maintenanceCount);
    w[34] = switches;
    return w;
}
