#include "sim/SimDoorController.h"

#include "protocol/CommandCodes.h"
#include "protocol/ControllerRequest.h"
#include "sim/SimConstants.h"

#include <cstring>

namespace {

constexpr std::size_t CLOCK_BYTES = 7;
constexpr std::size_t DELETE_DATA_SIZE = sizeof DELETE_EVENT_DATA - 1;   // "DEL" without NUL

} // namespace

SimDoorController::SimDoorController(std::uint8_t number, int controllerType)
    : SimNode(number), type_(controllerType), parameters_(DefaultParameterBlock(number))
{
}

bool SimDoorController::UsesAltCommands() const
{
    return type_ == 9 || type_ == 10 || type_ == 11 || type_ == 16;
}

void SimDoorController::PushEvent(std::vector<std::uint8_t> eventData)
{
    PushEvent(SIM_EVENT_CODE, std::move(eventData));
}

void SimDoorController::PushEvent(std::uint8_t code, std::vector<std::uint8_t> eventData)
{
    if (eventData.size() > SIM_REPLY_MAX_DATA) eventData.resize(SIM_REPLY_MAX_DATA);
    std::lock_guard lock(mutex_);
    events_.push_back({code, std::move(eventData)});
}

std::size_t SimDoorController::PendingEvents() const
{
    std::lock_guard lock(mutex_);
    return events_.size();
}

int SimDoorController::Polls() const
{
    std::lock_guard lock(mutex_);
    return polls_;
}

int SimDoorController::Deletes() const
{
    std::lock_guard lock(mutex_);
    return deletes_;
}

int SimDoorController::ClockSets() const
{
    std::lock_guard lock(mutex_);
    return clockSets_;
}

std::array<std::uint8_t, 7> SimDoorController::Clock() const
{
    std::lock_guard lock(mutex_);
    return clock_;
}

std::vector<std::uint8_t> SimDoorController::ParameterBlock() const
{
    std::lock_guard lock(mutex_);
    return parameters_;
}

void SimDoorController::SetParameterBlock(std::vector<std::uint8_t> block)
{
    if (block.size() > SIM_REPLY_MAX_DATA) block.resize(SIM_REPLY_MAX_DATA);
    std::lock_guard lock(mutex_);
    parameters_ = std::move(block);
}

std::vector<std::uint8_t> SimDoorController::DefaultParameterBlock(std::uint8_t number)
{
    std::vector<std::uint8_t> b(SIM_PARAMETER_BLOCK_SIZE, 0);
    b[0] = number;
    b[1] = SIM_DOOR_DEVICE_KIND;
    b[3] = SIM_DOOR_READERS;
    b[5] = 1;   // door number of reader 1
    b[6] = 2;   // door number of reader 2
    b[21] = SIM_DOOR_FIRMWARE;
    return b;
}

std::vector<std::uint8_t> SimDoorController::Reply(std::uint8_t code, const std::vector<std::uint8_t>& data) const
{
    std::vector<std::uint8_t> r;
    r.reserve(2 + data.size());
    r.push_back(Number());
    r.push_back(code);
    r.insert(r.end(), data.begin(), data.end());
    return r;
}

std::vector<std::uint8_t> SimDoorController::Answer(const std::uint8_t* body, std::size_t n)
{
    if (body == nullptr || n < 2) return {};
    const bool broadcast = body[0] == SIM_BROADCAST;
    const std::uint8_t ctl = body[1];
    const std::uint8_t* data = body + 2;
    const std::size_t len = n - 2;
    const std::uint8_t clockCommand = UsesAltCommands() ? CMD_SET_CLOCK_ALT : CMD_SET_CLOCK;

    std::lock_guard lock(mutex_);
    if (ctl == CMD_POLL_EVENT || ctl == CMD_POLL_EVENT_NET) {
        ++polls_;
        if (!events_.empty()) return Reply(events_.front().code, events_.front().data);
        return Reply(UsesAltCommands() ? RSP_NO_EVENT_ALT : RSP_ACK);
    }
    if (ctl == CMD_DELETE_EVENT || ctl == CMD_DELETE_EVENT_NET) {
        if (len != DELETE_DATA_SIZE || std::memcmp(data, DELETE_EVENT_DATA, DELETE_DATA_SIZE) != 0)
            return Reply(RSP_ERROR);
        ++deletes_;
        if (!events_.empty()) events_.pop_front();
        return Reply(RSP_ACK);
    }
    if (ctl == clockCommand) {
        if (len != CLOCK_BYTES) return Reply(RSP_ERROR);
        std::memcpy(clock_.data(), data, CLOCK_BYTES);
        ++clockSets_;
        return Reply(RSP_ACK);
    }
    if (ctl == CMD_READ_PARAMETERS) return Reply(RSP_DATA, parameters_);
    if (broadcast) return {};
    return Reply(RSP_ERROR);
}
