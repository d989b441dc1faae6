/*
 * Keeps which units are present and their states under a mutex, and packs both into one reply
 * body.
 */
#include "sim/SimHlUnits.h"

#include "protocol/ControllerRequest.h"

void SimHlUnits::Set(int unit, std::uint8_t state)
{
    if (unit < 1 || unit > SIM_HL_UNITS) return;
    std::lock_guard lock(mutex_);
    present_[static_cast<std::size_t>(unit - 1)] = true;
    states_[static_cast<std::size_t>(unit - 1)] = state;
}

std::vector<std::uint8_t> SimHlUnits::Answer(std::uint8_t number, std::size_t dataLen) const
{
    if (faultNoReply) return {};
    if (dataLen != 0) return {number, RSP_ERROR};
    std::lock_guard lock(mutex_);
    std::vector<std::uint8_t> r = {number, RSP_DATA, 0, 0, 0};
    for (std::size_t u = 0; u < SIM_HL_UNITS; ++u)
        if (present_[u]) r[u < 8 ? 3 : 4] |= static_cast<std::uint8_t>(1u << (u % 8));
    r.insert(r.end(), states_.begin(), states_.end());
    return r;
}
