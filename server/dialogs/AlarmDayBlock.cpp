#include "server/dialogs/AlarmDayBlock.h"

AlarmDayBlock AlarmDayBlock::FromWire(std::span<const std::uint8_t, ALARM_DAY_BLOCK_SIZE> wire)
{
    AlarmDayBlock b;
    for (std::size_t i = 0; i < ALARM_SLOTS; ++i) {
        b.triggerTime[i] = static_cast<std::uint16_t>(wire[2 * i] << 8 | wire[2 * i + 1]);
        b.duration[i] = wire[24 + i];
        b.outputSelection[i] = wire[36 + i];
    }
    return b;
}

std::array<std::uint8_t, ALARM_DAY_BLOCK_SIZE> AlarmDayBlock::Wire() const
{
    std::array<std::uint8_t, ALARM_DAY_BLOCK_SIZE> w{};
    for (std::size_t i = 0; i < ALARM_SLOTS; ++i) {
        w[2 * i] = static_cast<std::uint8_t>(triggerTime[i] >> 8);
        w[2 * i + 1] = static_cast<std::uint8_t>(triggerTime[i]);
        w[24 + i] = duration[i];
        w[36 + i] = outputSelection[i];
    }
    return w;
}
