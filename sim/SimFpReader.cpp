/*
 * Models a reader on the line: a request body (address, command, data) comes in, and the reply
 * body (address, code, data) goes out, empty when the reader stays silent. Write commands change a
 * stored state that the read commands return, and the firmware number decides which commands are
 * served. Answer hands each request to the template module or to Serve, then bends the result by
 * the fault set for that command. Tests reach the same state, templates and faults through the
 * other methods, under the same mutex.
 */
#include "sim/SimFpReader.h"

#include "platform/ByteOrder.h"
#include "protocol/CommandCodes.h"
#include "protocol/ControllerRequest.h"
#include "sim/SimConstants.h"

#include <cstring>
#include <utility>

namespace {

// Lowest firmware that serves each command pair; below it both read and write get RSP_ERROR.
// Firmware 50 thus serves the record limit and options but not the standby text. FLAGS3_FIRMWARE
// instead adds one byte to the parameter block.
constexpr int LIMIT_FIRMWARE = 37;
constexpr int OPTIONS_FIRMWARE = 50;
constexpr int STANDBY_FIRMWARE = 70;
constexpr int FLAGS3_FIRMWARE = 117;
constexpr std::size_t PARAMETER_WRITE = 23;
constexpr std::size_t DAY_BYTES = 48;
constexpr std::size_t STANDBY_BYTES = 32;
constexpr char DELALL[] = "DELALL";
constexpr std::size_t CLOCK_BYTES = 7;

} // namespace

bool SimIsFpReaderType(int controllerType)
{
    return controllerType == 5 || controllerType == 8 || controllerType == 15 || controllerType == 17;
}

SimFpReader::SimFpReader(std::uint8_t number, int firmware, int type)
    : SimNode(number), firmware_(firmware), templates_(type)
{
}

// The lock covers only the call of `f`; a reference kept beyond it is no longer guarded.
void SimFpReader::WithTemplates(const std::function<void(SimTemplateModule&)>& f)
{
    std::lock_guard lock(mutex_);
    f(templates_);
}

// The fault stays on for every later request with this command until None is set.
void SimFpReader::SetCommandFault(std::uint8_t command, SimCommandFault fault)
{
    std::lock_guard lock(mutex_);
    if (fault == SimCommandFault::None) faults_.erase(command);
    else faults_[command] = fault;
}

SimFpReader::State SimFpReader::Snapshot() const
{
    std::lock_guard lock(mutex_);
    return s_;
}

// Replaces the whole state, counters included, so a write answered between Snapshot and Set is
// lost.
void SimFpReader::Set(const State& s)
{
    std::lock_guard lock(mutex_);
    s_ = s;
}

// Reading clears the fault, so it spoils one frame only. Take it after Answer and before the next
// request, which sets it anew.
SimFaultKind SimFpReader::TakeFrameFault()
{
    std::lock_guard lock(mutex_);
    return std::exchange(frameFault_, SimFaultKind::None);
}

std::vector<std::uint8_t> SimFpReader::Answer(const std::uint8_t* body, std::size_t n)
{
    // This also keeps `n - 2` below from wrapping around.
    if (body == nullptr || n < 2) return {};
    const bool broadcast = body[0] == SIM_BROADCAST;
    const std::uint8_t ctl = body[1];
    if (broadcast && ctl != CMD_READ_PARAMETERS) return {};
    const std::uint8_t number = Number();
    bool renumber = false;
    std::uint8_t newNumber = number;
    std::vector<std::uint8_t> data;
    SimCommandFault fault = SimCommandFault::None;
    std::uint8_t code;
    {
        std::lock_guard lock(mutex_);
        if (!broadcast && templates_.Serves(ctl)) {
            std::optional<std::vector<std::uint8_t>> t = templates_.Serve(ctl, body + 2, n - 2);
            if (!t) return {};
            data = std::move(*t);
        } else {
            data = Serve(ctl, body + 2, n - 2, renumber, newNumber);
        }
        // Both sources put the reply code first, so they must return at least one byte.
        code = data.front();
        data.erase(data.begin());
        if (auto it = faults_.find(ctl); it != faults_.end()) fault = it->second;
        frameFault_ = fault == SimCommandFault::BadChecksum ? SimFaultKind::BadSum : SimFaultKind::None;
    }
    // The command has already run: a silenced write is stored, but a silenced parameter write
    // returns before the number changes.
    if (fault == SimCommandFault::Silence) return {};
    if (fault == SimCommandFault::WrongCode) code = code == RSP_DATA ? RSP_ACK : code == RSP_ACK ? RSP_DATA : RSP_ACK;
    // An acknowledgement without data has nothing to cut and goes out whole.
    if (fault == SimCommandFault::ShortReply && !data.empty()) data.pop_back();
    // The new number holds from the next request on: this reply still carries the old one.
    if (renumber) SetNumber(newNumber);
    std::vector<std::uint8_t> reply{number, code};
    reply.insert(reply.end(), data.begin(), data.end());
    return reply;
}

// [code][data]. Under mutex_.
std::vector<std::uint8_t> SimFpReader::Serve(std::uint8_t ctl, const std::uint8_t* data, std::size_t len,
                                             bool& renumber, std::uint8_t& newNumber)
{
    const std::vector<std::uint8_t> error{RSP_ERROR};
    const std::vector<std::uint8_t> ack{RSP_ACK};
    // Read replies carry a 0 in data byte 0; the group starts at byte 1.
    std::vector<std::uint8_t> r{RSP_DATA, 0};
    switch (ctl) {
    case CMD_READ_PARAMETERS: {
        r.push_back(s_.kind);
        r.push_back(Number());
        r.push_back(s_.door);
        r.push_back(s_.flags1);
        r.push_back(s_.flags2);
        for (std::uint16_t v : {s_.doorOpen, s_.alarmOutput, s_.armingDelay, s_.alarmDelay, s_.openTimeout,
                                s_.armingPassword})
            platform::AppendBe16(r, v);
        // High word first: 0x00012345 goes out as 00 01 23 45.
        platform::AppendBe16(r, static_cast<std::uint16_t>(s_.editPassword >> 16));
        platform::AppendBe16(r, static_cast<std::uint16_t>(s_.editPassword));
        platform::AppendBe16(r, s_.capacity);
        r.push_back(static_cast<std::uint8_t>(firmware_));
        r.push_back(0);
        r.push_back(0);
        if (firmware_ >= FLAGS3_FIRMWARE) r.push_back(s_.flags3);
        return r;
    }
    case CMD_READ_HELP_CODES:
        for (std::uint16_t v : s_.linkage) platform::AppendBe16(r, v);
        for (std::uint16_t v : s_.help) platform::AppendBe16(r, v);
        return r;
    case CMD_WRITE_HELP_CODES:
        // Four linkage words, then four help words: help[1] comes from bytes 10 and 11.
        if (len != 16) return error;
        for (std::size_t i = 0; i < 4; ++i) {
            s_.linkage[i] = platform::GetBe16(data + 2 * i);
            s_.help[i] = platform::GetBe16(data + 8 + 2 * i);
        }
        return ack;
    case CMD_FP_READ_RECORD_LIMIT:
        if (firmware_ < LIMIT_FIRMWARE) return error;
        platform::AppendBe16(r, s_.recordLimit);
        return r;
    case CMD_FP_WRITE_RECORD_LIMIT:
        if (firmware_ < LIMIT_FIRMWARE || len != 2) return error;
        s_.recordLimit = platform::GetBe16(data);
        return ack;
    case CMD_FP_READ_OPTIONS:
        if (firmware_ < OPTIONS_FIRMWARE) return error;
        r.push_back(s_.errorLimit);
        r.push_back(s_.flags4);
        r.push_back(s_.option5);
        return r;
    case CMD_FP_WRITE_OPTIONS:
        if (firmware_ < OPTIONS_FIRMWARE || len != 3) return error;
        s_.errorLimit = data[0];
        s_.flags4 = data[1];
        s_.option5 = data[2];
        return ack;
    case CMD_FP_WRITE_PARAMETERS: {
        // 23 bytes, or 24 from firmware 117 on; the exact match keeps every read below inside the
        // data.
        const std::size_t want = PARAMETER_WRITE + (firmware_ >= FLAGS3_FIRMWARE ? 1 : 0);
        // 0 and the broadcast address are refused as the new number.
        if (len != want || data[0] == 0 || data[0] == SIM_BROADCAST) return error;
        s_.kind = data[1];
        s_.door = data[2];
        s_.flags1 = data[3];
        s_.flags2 = data[4];
        s_.doorOpen = platform::GetBe16(data + 5);
        s_.alarmOutput = platform::GetBe16(data + 7);
        s_.armingDelay = platform::GetBe16(data + 9);
        s_.alarmDelay = platform::GetBe16(data + 11);
        s_.openTimeout = platform::GetBe16(data + 13);
        s_.armingPassword = platform::GetBe16(data + 15);
        s_.editPassword = static_cast<std::uint32_t>(platform::GetBe16(data + 17)) << 16 | platform::GetBe16(data + 19);
        s_.capacity = platform::GetBe16(data + 21);
        if (firmware_ >= FLAGS3_FIRMWARE) s_.flags3 = data[23];
        // Only noted here; Answer changes the number once the lock is released.
        renumber = true;
        newNumber = data[0];
        return ack;
    }
    case CMD_CLEAR_RECORDS:
        if (len != 6 || std::memcmp(data, DELALL, 6) != 0) return error;
        s_.records = 0;
        return ack;
    case CMD_READ_ALARM_DAY:
        // Days run from 0 to 6, and the second byte must be 1.
        if (len != 2 || data[0] > 6 || data[1] != 1) return error;
        r.insert(r.end(), s_.days[data[0]].begin(), s_.days[data[0]].end());
        return r;
    case CMD_WRITE_ALARM_DAY:
        if (len != 2 + DAY_BYTES || data[0] > 6 || data[1] != 1) return error;
        std::memcpy(s_.days[data[0]].data(), data + 2, DAY_BYTES);
        return ack;
    case CMD_FP_READ_STANDBY_TEXT:
        if (firmware_ < STANDBY_FIRMWARE) return error;
        r.insert(r.end(), s_.standby.begin(), s_.standby.end());
        return r;
    case CMD_FP_WRITE_STANDBY_TEXT:
        if (firmware_ < STANDBY_FIRMWARE || len != STANDBY_BYTES) return error;
        // The explicit length keeps zero bytes within the text.
        s_.standby.assign(reinterpret_cast<const char*>(data), STANDBY_BYTES);
        return ack;
    case CMD_POLL_EVENT:
    // A poll is counted and never returns an event, whatever `records` holds.
    case CMD_POLL_EVENT_NET: ++s_.polls; return ack;
    case CMD_DELETE_EVENT: return len == 3 && std::memcmp(data, "DEL", 3) == 0 ? ack : error;
    // Only the length is checked; the time is not kept.
    case CMD_SET_CLOCK: return len == CLOCK_BYTES ? ack : error;
    default: return error;
    }
}
