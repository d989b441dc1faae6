/*
 * Builds the modem list by asking the profile for each possible section in turn, so a gap in the
 * numbering does not end the list.
 */
#include "server/dialup/ModemList.h"

#include <cstdio>

std::string ModemEntryName(int number)
{
    char name[8];
    std::snprintf(name, sizeof name, "%04d", number);
    return name;
}

platform::Profile ModemListProfile()
{
    return platform::Profile(MODEM_LIST_PROGRAM);
}

std::vector<ModemEntry> ReadModemList(const platform::Profile& list)
{
    std::vector<ModemEntry> out;
    for (int n = 0; n < MODEM_ENTRIES; ++n) {
        const std::string section = ModemEntryName(n);
        // The entry keeps its own number because skipped sections shift positions.
        ModemEntry e{n, list.GetString(section, "Model"), list.GetString(section, "AttachedTo")};
        if (!e.model.empty() || !e.attachedTo.empty()) out.push_back(std::move(e));
    }
    return out;
}
