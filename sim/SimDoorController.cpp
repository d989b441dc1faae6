/*
 * Plays a door controller: a request body of DID, CTL and data goes in, and a reply body beginning
 * with the controller's own number and a code comes out, or an empty vector for silence. Events
 * wait in a queue; a poll shows the oldest and leaves it there until a delete removes it. Answer
 * holds the mutex through the group commands, while the accessors take it themselves, so code
 * running inside Answer must not call those accessors. The firmware byte of the parameter block
 * decides which group commands work.
 */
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

// Selects two things in Answer: the command that sets the clock and the code that reports an empty
// queue.
bool SimDoorController::UsesAltCommands() const
{
    return type_ == 9 || type_ == 10 || type_ == 11 || type_ == 16;
}

void SimDoorController::PushEvent(std::vector<std::uint8_t> eventData)
{
    PushEvent(SIM_EVENT_CODE, std::move(eventData));
}

// Data is cut to what one reply frame can hold, since a poll sends it back whole. New events go to
// the back, so they are reported in the order they were pushed.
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

// Takes effect with the next command: a block whose byte 21 is 96 or lower, or that is too short
// to have one, switches off the anti-passback and pulse time commands. Byte 0 of the new block
// does not change the number the node replies with.
void SimDoorController::SetParameterBlock(std::vector<std::uint8_t> block)
{
    if (block.size() > SIM_REPLY_MAX_DATA) block.resize(SIM_REPLY_MAX_DATA);
    std::lock_guard lock(mutex_);
    parameters_ = std::move(block);
}

// The firmware 0x72 is 114, which passes both tests in AnswerGroup (above 96, at least 114), so a
// default controller supports every group.
std::vector<std::uint8_t> SimDoorController::DefaultParameterBlock(std::uint8_t number)
{
    std::vector<std::uint8_t> b(SIM_PARAMETER_BLOCK_SIZE, 0);
    b[0] = number;
    b[1] = SIM_DOOR_DEVICE_KIND;
    b[3] = SIM_DOOR_READERS;
    b[5] = 1;   // door number of reader 1
    b[6] = 2;   // door number of reader 2
    b[21] = SIM_DOOR_FIRMWARE;
    b[22] = SIM_PARAMETER_MARKER;
    return b;
}

// Takes no lock, so it can be used while mutex_ is held.
std::vector<std::uint8_t> SimDoorController::Reply(std::uint8_t code, const std::vector<std::uint8_t>& data) const
{
    std::vector<std::uint8_t> r;
    r.reserve(2 + data.size());
    r.push_back(Number());
    r.push_back(code);
    r.insert(r.end(), data.begin(), data.end());
    return r;
}

// The DID is only compared with the broadcast number; whether the request is meant for this node
// must be settled by the caller.
std::vector<std::uint8_t> SimDoorController::Answer(const std::uint8_t* body, std::size_t n)
{
    if (body == nullptr || n < 2) return {};
    const bool broadcast = body[0] == SIM_BROADCAST;
    const std::uint8_t ctl = body[1];
    const std::uint8_t* data = body + 2;
    const std::size_t len = n - 2;
    const std::uint8_t clockCommand = UsesAltCommands() ? CMD_SET_CLOCK_ALT : CMD_SET_CLOCK;

    // Handled before mutex_ is taken, so hlUnits_ is not covered by that lock.
    if (ctl == CMD_READ_HL_UNITS) return hlUnits_.Answer(Number(), len);
    std::lock_guard lock(mutex_);
    if (ctl == CMD_POLL_EVENT || ctl == CMD_POLL_EVENT_NET) {
        ++polls_;
        // The event stays at the front, so polling again without a delete repeats it.
        if (!events_.empty()) return Reply(events_.front().code, events_.front().data);
        return Reply(UsesAltCommands() ? RSP_NO_EVENT_ALT : RSP_ACK);
    }
    if (ctl == CMD_DELETE_EVENT || ctl == CMD_DELETE_EVENT_NET) {
        if (len != DELETE_DATA_SIZE || std::memcmp(data, DELETE_EVENT_DATA, DELETE_DATA_SIZE) != 0)
            return Reply(RSP_ERROR);
        // A delete names no event: it drops whatever is at the front. With an empty queue it is
        // still counted and acknowledged.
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
    // From here on a broadcast is neither carried out nor answered; the commands above do reply to
    // one.
    if (broadcast) return {};
    // Each command that AnswerGroup knows yields at least a number and a code, so an empty result
    // can only mean an unknown command.
    if (auto r = AnswerGroup(ctl, data, len); !r.empty()) return r;
    return Reply(RSP_ERROR);
}

SimDoorController::Groups SimDoorController::StoredGroups() const
{
    std::lock_guard lock(mutex_);
    return groups_;
}

void SimDoorController::SetGroups(const Groups& g)
{
    std::lock_guard lock(mutex_);
    groups_ = g;
}

// The controller number appears twice in the reply, once from Reply and once as the first data
// byte: 24 stored bytes become 25 data bytes and a body of 27.
std::vector<std::uint8_t> SimDoorController::Group(const std::uint8_t* from, std::size_t n) const
{
    std::vector<std::uint8_t> d(n + 1, 0);
    d[0] = Number();
    for (std::size_t i = 0; i < n; ++i) d[1 + i] = from[i];
    return Reply(RSP_DATA, d);
}

// The caller must hold mutex_. Conditions below test len before data[0], because a request without
// data has no such byte to read.
std::vector<std::uint8_t> SimDoorController::AnswerGroup(std::uint8_t ctl, const std::uint8_t* data, std::size_t len)
{
    const std::uint8_t firmware = parameters_.size() > 21 ? parameters_[21] : 0;
    const bool apb = firmware > 96;
    const bool pulses = firmware >= 114;
    // Copies only when the length matches exactly, so a group is never partly overwritten; skip
    // passes over leading bytes that select the target.
    auto store = [&](auto& target, std::size_t skip = 0) {
        if (len != skip + target.size()) return Reply(RSP_ERROR);
        std::memcpy(target.data(), data + skip, target.size());
        return Reply(RSP_ACK);
    };
    Groups& g = groups_;
    switch (ctl) {
    case CMD_READ_HELP_CODES: return Group(g.codes.data(), g.codes.size());
    case CMD_WRITE_HELP_CODES: return store(g.codes);
    case CMD_RDB_READ_RELAY_LINKS:
        if (len != 1 || data[0] > 1) return Reply(RSP_ERROR);
        // The first data byte picks one half of the table: 1 reads bytes 24 to 47.
        return Group(g.relayLinks.data() + 24 * data[0], 24);
    case CMD_RDB_WRITE_RELAY_LINKS: {
        if (len != 25 || data[0] > 1) return Reply(RSP_ERROR);
        std::memcpy(g.relayLinks.data() + 24 * data[0], data + 1, 24);
        return Reply(RSP_ACK);
    }
    case CMD_RDB_READ_PULSE_TIMES: return pulses ? Group(g.pulses.data(), 16) : Reply(RSP_ERROR);
    case CMD_RDB_WRITE_PULSE_TIMES:
        // Firmware below 114 acknowledges a write of the right length but stores nothing, while
        // the matching read gets an error.
        if (!pulses) return len == 17 ? Reply(RSP_ACK) : Reply(RSP_ERROR);
        return store(g.pulses);
    case CMD_READ_ALARM_DAY:
        if (len != 2 || data[0] > 6) return Reply(RSP_ERROR);
        return Group(g.days[data[0]].data(), 48);
    case CMD_WRITE_ALARM_DAY:
        if (len != 50 || data[0] > 6) return Reply(RSP_ERROR);
        // The 50 bytes are two leading bytes, of which only the first is used, as the day index,
        // and 48 bytes to store.
        return store(g.days[data[0]], 2);
    case CMD_RDB_READ_DI_LINKS: return Group(g.diLinks.data(), g.diLinks.size());
    case CMD_RDB_WRITE_DI_LINKS: return store(g.diLinks);
    case CMD_RDB_READ_PARKING: return Group(g.parking.data(), g.parking.size());
    // The total occupies bytes 0 and 1 and the state bytes 2 to 5, so either write leaves the
    // other part alone, and the read returns both.
    case CMD_RDB_WRITE_PARKING_TOTAL: {
        if (len != 2) return Reply(RSP_ERROR);
        std::memcpy(g.parking.data(), data, 2);
        return Reply(RSP_ACK);
    }
    case CMD_RDB_WRITE_PARKING_STATE: {
        if (len != 4) return Reply(RSP_ERROR);
        std::memcpy(g.parking.data() + 2, data, 4);
        return Reply(RSP_ACK);
    }
    case CMD_RDB_READ_APB: return apb ? Group(g.doorBlock.data(), g.doorBlock.size()) : Reply(RSP_ERROR);
    case CMD_RDB_WRITE_APB: return apb ? store(g.doorBlock) : Reply(RSP_ERROR);
    case CMD_CLEAR_RECORDS:
        if (len != 6 || std::memcmp(data, CLEAR_RECORDS_DATA, 6) != 0) return Reply(RSP_ERROR);
        events_.clear();
        return Reply(RSP_ACK);
    // Request bytes 0 to 20 go to the same places in the block and byte 22 goes to block byte 23.
    // Request byte 21 is ignored, so a write cannot alter the firmware byte or the marker after
    // it. The size test guarantees that block byte 23 exists.
    case CMD_WRITE_PARAMETERS: {
        if (len != 23 || data[1] != SIM_DOOR_DEVICE_KIND || parameters_.size() < SIM_PARAMETER_BLOCK_SIZE)
            return Reply(RSP_ERROR);
        // Reply reads the number when called, so it has to be built before SetNumber; later
        // replies carry the new one.
        const auto reply = Reply(RSP_ACK);   // from the old number
        for (std::size_t i = 0; i < 21; ++i) parameters_[i] = data[i];
        parameters_[23] = data[22];
        SetNumber(data[0]);
        return reply;
    }
    default: return {};
    }
}
