/*
 * Simulates a controller's memory: Handle takes a command code with its data, reads or changes the
 * state and returns the answer. The scan and the sequence program take the same path: a prepare
 * command arms the image, blocks are written and confirmed one at a time, and a finish with the
 * right sum installs the result. The accessors take the same mutex as Handle and return copies, so
 * the state can be inspected or preset while commands are being served.
 */
#include "sim/Sim318Memory.h"

#include "protocol/CommandCodes.h"
#include "protocol/ControllerRequest.h"

#include <algorithm>
#include <ctime>

namespace {

// The clock bytes are second, minute, hour, weekday, day, month and two-digit year. The weekday at
// index 3 is not used here, since the date determines it.
std::time_t ClockToTime(const std::array<std::uint8_t, 7>& c)
{
    std::tm t{};
    t.tm_sec = c[0];
    t.tm_min = c[1];
    t.tm_hour = c[2];
    t.tm_mday = c[4];
    t.tm_mon = c[5] - 1;
    // Years 90 to 99 belong to the 1900s and the rest to the 2000s: 95 gives tm_year 95, and 25
    // gives 125.
    t.tm_year = (c[6] >= 90 ? 1900 + c[6] : 2000 + c[6]) - 1900;
    return timegm(&t);
}

std::array<std::uint8_t, 7> TimeToClock(std::time_t when)
{
    std::tm t{};
    gmtime_r(&when, &t);
    auto b = [](int v) { return static_cast<std::uint8_t>(v); };
    // tm_wday counts from 0 for Sunday, so the clock holds 1 for Sunday up to 7 for Saturday.
    return {b(t.tm_sec), b(t.tm_min), b(t.tm_hour), b(t.tm_wday + 1), b(t.tm_mday), b(t.tm_mon + 1), b(t.tm_year % 100)};
}

} // namespace

Sim318Memory::Sim318Memory(std::uint8_t nodeId) : clockSet_(std::chrono::steady_clock::now())
{
    // Only the low six bits are kept, so node 65 would be stored as 1.
    config_[0] = static_cast<std::uint8_t>(nodeId & 0x3F);
    config_[1] = 1;                          // a 318
    config_[2] = 40;                         // last RCU-DI/DO node
    config_[4] = 50;                         // last RCU-AI node
    config_[5] = 60;                         // last RCU-AO node
    config_[6] = 30;                         // last reader controller
    config_[13] = 0x73;                      // 8 analog inputs
    config_[14] = 0xF3;                      // 16 digital I/O, 4 analog outputs
    clock_ = TimeToClock(std::time(nullptr));   // UTC stands for local time here
}

// The lock covers the whole command; Block, Finish and ClockLocked count on it and take none
// themselves. An unknown code gives nullopt, which the caller can tell from an RSP_ERROR answer.
std::optional<Sim318Memory::Answer> Sim318Memory::Handle(std::uint8_t ctl, const std::uint8_t* data, std::size_t n)
{
    std::lock_guard lock(mutex_);
    const Answer error{RSP_ERROR, {}};
    const Answer ack{RSP_ACK, {}};
    // Installed indexes images_ by the Sim318Program value, so that enum has to keep this order.
    Image& scan = images_[0];
    Image& sequence = images_[1];
    switch (ctl) {
    case CMD_MCU_READ_CONFIG: return Answer{RSP_DATA, {config_.begin(), config_.end()}};
    case CMD_MCU_WRITE_CONFIG:
        if (n != SIM_318_CONFIG_SIZE) return error;
        std::copy_n(data, n, config_.begin());
        return ack;
    case CMD_MCU_READ_CLOCK: {
        const auto c = ClockLocked();
        return Answer{RSP_DATA, {c.begin(), c.end()}};
    }
    case CMD_MCU_SET_CLOCK:
        if (n != 7) return error;
        std::copy_n(data, 7, clock_.begin());
        // ClockLocked adds the time since clockSet_ to clock_, so the two must change together;
        // otherwise the time before this command would be added to the new setting.
        clockSet_ = std::chrono::steady_clock::now();
        return ack;
    case CMD_MCU_CLEAR_MESSAGES: keptMessages_ = 0; return ack;
    case CMD_MCU_READ_RCU_PAUSE:
        if (n != 0) return error;
        return Answer{RSP_DATA, {pauseMask_.begin(), pauseMask_.end()}};
    case CMD_MCU_WRITE_RCU_PAUSE:
        if (n != SIM_318_PAUSE_MASK_SIZE) return error;
        std::copy_n(data, n, pauseMask_.begin());
        return ack;
    case CMD_MCU_READ_IO_POINT:
        // The data is a leading 1 and the point's number; a write adds the record after them.
        if (n != 2 || data[0] != 1) return error;
        return Answer{RSP_DATA, {points_[data[1]].begin(), points_[data[1]].end()}};
    case CMD_MCU_WRITE_IO_POINT:
        if (n != 2 + SIM_318_POINT_SIZE || data[0] != 1) return error;
        std::copy_n(data + 2, SIM_318_POINT_SIZE, points_[data[1]].begin());
        return ack;
    case CMD_MCU_PREPARE_SCAN_PROGRAM:
    case CMD_MCU_STOP_SEQUENCE: {
        // Preparing discards all progress of an earlier transfer, but the installed program stays
        // until a finish succeeds. Preparing the sequence also stops it.
        Image& image = ctl == CMD_MCU_STOP_SEQUENCE ? sequence : scan;
        if (ctl == CMD_MCU_STOP_SEQUENCE) sequenceRunning_ = false;
        image.armed = true;
        image.unconfirmed = false;
        image.skipped = false;
        image.lastWrite.clear();
        // Bytes that no block overwrites keep this fill and count in the sum that Finish checks.
        std::fill(image.bytes.begin(), image.bytes.end(), 0x81);
        return ack;
    }
    // Armed holds from the prepare command until a successful finish, so this query fails again
    // once the program is installed.
    case CMD_MCU_QUERY_SCAN_READY: return scan.armed ? ack : error;
    case CMD_MCU_QUERY_SEQUENCE_READY: return sequence.armed ? ack : error;
    case CMD_MCU_WRITE_SCAN_BLOCK: return Block(scan, false, data, n);
    case CMD_MCU_CONFIRM_SCAN_BLOCK: return Block(scan, true, data, n);
    case CMD_MCU_WRITE_SEQUENCE_BLOCK: return Block(sequence, false, data, n);
    case CMD_MCU_CONFIRM_SEQUENCE_BLOCK: return Block(sequence, true, data, n);
    case CMD_MCU_FINISH_SCAN_PROGRAM: return Finish(scan, data, n, false);
    case CMD_MCU_FINISH_SEQUENCE_PROGRAM: return Finish(sequence, data, n, true);
    default: return std::nullopt;
    }
}

// A block is a big-endian offset, a count k and k bytes: 00 50 02 AA BB puts two bytes at offset
// 80. Write and confirm carry the same data and differ only in the command.
Sim318Memory::Answer Sim318Memory::Block(Image& image, bool confirm, const std::uint8_t* data, std::size_t n)
{
    const Answer error{RSP_ERROR, {}};
    // The length is tested before the offset and count are read from the data.
    if (!image.armed || n < 4) return error;
    const std::size_t offset = static_cast<std::size_t>(data[0] << 8 | data[1]);
    const std::size_t k = data[2];
    if (k < 1 || k > 80 || n != 3 + k || offset + k > SIM_318_PROGRAM_SIZE) return error;
    // Offset and count are kept along with the bytes, so a confirm matches only if it repeats the
    // whole write.
    const std::vector<std::uint8_t> block(data, data + n);
    if (confirm) {
        // A repeated confirm (its answer lost) is taken again.
        if (block != image.lastWrite) return error;
        image.unconfirmed = false;
        return {RSP_ACK, {}};
    }
    // A write repeated because its answer was lost replaces itself; another block while one
    // waits for its confirm leaves that one unconfirmed for good.
    if (image.unconfirmed && block != image.lastWrite) image.skipped = true;
    std::copy_n(data + 3, k, image.bytes.begin() + static_cast<std::ptrdiff_t>(offset));
    image.lastWrite = block;
    image.unconfirmed = true;
    return {RSP_ACK, {}};
}

// Takes a big-endian length and a 16-bit sum over that many image bytes. A refusal leaves the
// image armed, so a missing confirm can still be sent and the finish tried again; after a skipped
// block only a new prepare helps.
Sim318Memory::Answer Sim318Memory::Finish(Image& image, const std::uint8_t* data, std::size_t n, bool sequence)
{
    if (!image.armed || n != 4 || image.unconfirmed || image.skipped) return {RSP_ERROR, {}};
    const std::size_t length = static_cast<std::size_t>(data[0] << 8 | data[1]);
    const unsigned sum = static_cast<unsigned>(data[2] << 8 | data[3]);
    if (length > SIM_318_PROGRAM_SIZE) return {RSP_ERROR, {}};
    unsigned have = 0;
    for (std::size_t i = 0; i < length; ++i) have += image.bytes[i];
    // For three bytes still holding the fill, the sum is 3 * 0x81 = 0x183, so the data 00 03 01 83
    // is accepted. Larger sums are compared by their low 16 bits.
    if ((have & 0xFFFF) != sum) return {RSP_ERROR, {}};
    image.installed.assign(image.bytes.begin(), image.bytes.begin() + static_cast<std::ptrdiff_t>(length));
    image.armed = false;
    if (sequence) sequenceRunning_ = true;
    return {RSP_ACK, {}};
}

// The caller holds mutex_. The steady clock makes the simulated time independent of changes to the
// host's clock. Set to 23:59:50 and read 15 seconds later, it gives 00:00:05 of the next day, with
// the weekday worked out from the date.
std::array<std::uint8_t, 7> Sim318Memory::ClockLocked() const
{
    const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - clockSet_);
    const std::time_t set = ClockToTime(clock_);
    // timegm could not convert the setting, so it is returned as it was set, without running on.
    if (set == static_cast<std::time_t>(-1)) return clock_;
    return TimeToClock(set + static_cast<std::time_t>(elapsed.count()));
}

std::array<std::uint8_t, SIM_318_CONFIG_SIZE> Sim318Memory::Config() const
{
    std::lock_guard lock(mutex_);
    return config_;
}

std::array<std::uint8_t, SIM_318_POINT_SIZE> Sim318Memory::Point(std::size_t p) const
{
    std::lock_guard lock(mutex_);
    // at throws std::out_of_range for an index beyond the table.
    return points_.at(p);
}

void Sim318Memory::SetPoint(std::size_t p, const std::array<std::uint8_t, SIM_318_POINT_SIZE>& record)
{
    std::lock_guard lock(mutex_);
    points_.at(p) = record;
}

std::vector<std::uint8_t> Sim318Memory::Installed(Sim318Program kind) const
{
    std::lock_guard lock(mutex_);
    return images_[static_cast<std::size_t>(kind)].installed;
}

std::size_t Sim318Memory::KeptMessages() const
{
    std::lock_guard lock(mutex_);
    return keptMessages_;
}

bool Sim318Memory::SequenceRunning() const
{
    std::lock_guard lock(mutex_);
    return sequenceRunning_;
}

std::array<std::uint8_t, 7> Sim318Memory::Clock() const
{
    std::lock_guard lock(mutex_);
    // Handle reads the time with the lock already held, which is why the locking is done here and
    // not in ClockLocked.
    return ClockLocked();
}

std::array<std::uint8_t, SIM_318_PAUSE_MASK_SIZE> Sim318Memory::PauseMask() const
{
    std::lock_guard lock(mutex_);
    return pauseMask_;
}

// Presets the mask that CMD_MCU_READ_RCU_PAUSE answers with, without going through Handle.
void Sim318Memory::SetPauseMask(const std::array<std::uint8_t, SIM_318_PAUSE_MASK_SIZE>& mask)
{
    std::lock_guard lock(mutex_);
    pauseMask_ = mask;
}
