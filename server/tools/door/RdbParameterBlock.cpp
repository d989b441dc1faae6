#include "server/tools/door/RdbParameterBlock.h"

#include <cstdio>

void RdbParameterBlock::TakeParameters(std::span<const std::uint8_t, RDB_PARAMETERS_LAST + 1> d)
{
    nodeId = d[0];
    options = d[2];
    readers1to8 = d[3];
    readers9to16 = d[4];
    for (std::size_t i = 0; i < doorNumber.size(); ++i) doorNumber[i] = d[5 + i];
    firmware = d[21];
    options2 = d[23];
    doorBlock = RDB_DOOR_BLOCK_DEFAULT;
    apbRead = false;
}

void RdbParameterBlock::TakeApb(std::span<const std::uint8_t, RDB_APB_LAST + 1> d)
{
    doorBlock = {d[1], d[2], 19, 20, d[5], d[6], 0, 0};
    apbRead = true;
}

void RdbParameterBlock::ClearLoaded()
{
    dailyLoaded = helpLoaded = relayLoaded = diLoaded = parkingLoaded = false;
    doorBlockSaved = false;
}

std::string RdbFirmwareText(std::uint8_t firmware)
{
    char s[16];
    std::snprintf(s, sizeof s, "%d.%02d", firmware >> 4, firmware & 0x0F);
    return s;
}

std::array<std::string, PARKING_OUTPUTS> ParkingOutputNames()
{
    std::array<std::string, PARKING_OUTPUTS> names;
    for (int i = 0; i < 16; ++i) names[static_cast<std::size_t>(i)] = "Relay " + std::to_string(i);
    for (int k = 1; k <= 4; ++k) names[static_cast<std::size_t>(15 + k)] = "K" + std::to_string(k);
    names[20] = "NO";
    return names;
}
