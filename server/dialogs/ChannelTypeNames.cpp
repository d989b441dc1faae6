#include "server/dialogs/ChannelTypeNames.h"

#include <cstdio>

std::string_view ChannelTypeName(std::uint8_t type)
{
    return type < ChannelTypeNames.size() ? ChannelTypeNames[type] : ChannelTypeNames[0];
}

std::string_view McuWeekdayName(std::uint8_t weekday)
{
    return weekday < McuWeekdayNames.size() ? McuWeekdayNames[weekday] : McuWeekdayNames[0];
}

Mcu318Choices Mcu318ChoicesFrom(std::span<const std::uint8_t> list)
{
    Mcu318Choices c;
    for (std::size_t pair = 0; pair < 64 && 2 * pair + 1 < list.size(); ++pair) {
        const std::uint8_t channel = list[2 * pair];
        if (channel >= 64) break;
        if (channel == 0) continue;
        char entry[16];
        const std::string_view name = ChannelTypeName(list[2 * pair + 1]);
        std::snprintf(entry, sizeof entry, "%02d:%.*s", channel, static_cast<int>(name.size()), name.data());
        c.entries.emplace_back(entry);
        c.channels.push_back(channel);
    }
    return c;
}
