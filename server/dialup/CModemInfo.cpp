/*
 * Picks one name from the modem list, read again on each call.
 */
#include "server/dialup/CModemInfo.h"

#include "server/dialup/ModemList.h"

namespace {
constexpr char VIRTUAL_MODEM[] = "IP Virtual Modem";
}

CModemInfo::CModemInfo() : list_(ModemListProfile()) {}

std::string CModemInfo::GetModemName()
{
    // The search covers the whole model, so "IP Virtual Modem #2" is skipped too.
    for (const ModemEntry& e : ReadModemList(list_))
        if (!e.model.empty() && e.model.find(VIRTUAL_MODEM) == std::string::npos) return e.model;
    return {};
}
