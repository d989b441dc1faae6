/*
 * Answers parameter reads and writes from one stored block, whose first byte and the node's number
 * are kept equal, so a write can renumber the module.
 */
#include "sim/SimRcuModule.h"

#include "protocol/CommandCodes.h"
#include "protocol/ControllerRequest.h"

#include <algorithm>

SimRcuModule::SimRcuModule(std::uint8_t number, const std::array<std::uint8_t, SIM_RCU_PARAMETERS>& parameters)
    : SimNode(number), parameters_(parameters)
{
    // The number given wins over byte 0 of the block passed in.
    parameters_[0] = number;
}

std::array<std::uint8_t, SIM_RCU_PARAMETERS> SimRcuModule::Parameters() const
{
    std::lock_guard lock(mutex_);
    return parameters_;
}

int SimRcuModule::Writes() const
{
    std::lock_guard lock(mutex_);
    return writes_;
}

std::vector<std::uint8_t> SimRcuModule::Answer(const std::uint8_t* body, std::size_t n)
{
    if (body == nullptr || n < 2 || faultNoReply) return {};
    const std::uint8_t ctl = body[1];
    const std::size_t len = n - 2;
    std::lock_guard lock(mutex_);
    std::vector<std::uint8_t> r = {Number(), RSP_ERROR};
    if (ctl == CMD_READ_PARAMETERS && len == 0) {
        r[1] = RSP_DATA;
        r.insert(r.end(), parameters_.begin(), parameters_.end());
    } else if (ctl == CMD_WRITE_PARAMETERS && (len == 6 || len == 7 || len == 9)) {
        // Six bytes leave [6] to [8] as they were.
        std::copy_n(body + 2, len, parameters_.begin());
        ++writes_;
        r[1] = RSP_ACK;
        // `r` took its number earlier, so this acknowledgement still carries the old one.
        SetNumber(parameters_[0]);
    }
    return r;
}
