#pragma once
// A door controller addressed directly (network form 1): keeps a queue of stored events and
// its clock; answers the poll, delete and clock-setting commands of its family.
//
// Answers, addressed to its number or to 255:
//   CMD_POLL_EVENT 0x25, CMD_POLL_EVENT_NET 0x41: the oldest event as [code][event data]
//     (it stays stored until deleted), else RSP_ACK (RSP_NO_EVENT_ALT for types 9, 10, 11, 16).
//   CMD_DELETE_EVENT 0x37, CMD_DELETE_EVENT_NET 0x40 with "DEL": drops the oldest event (if
//     any), RSP_ACK; other data: RSP_ERROR.
//   CMD_SET_CLOCK 0x28 (CMD_SET_CLOCK_ALT 0x23 for types 9, 10, 11, 16) with 7 bytes: RSP_ACK;
//     another length: RSP_ERROR.
//   CMD_READ_PARAMETERS 0x12: RSP_DATA with the 24-byte parameter block (byte 22 a marker).
//   The parameter sheet's groups (addressed to its number): each read RSP_DATA with its number
//   in byte 0 and the group from byte 1; each write RSP_ACK without data, the group stored:
//   codes 0x1C/0x30 (16), output links 0x1B/0x24 by block 0, 1 (24 each), pulse times
//   0x63/0x62 (16 read, 17 written; firmware below 114: read RSP_ERROR, a write acknowledged
//   and ignored), day blocks 0x18/0x34 by day 0..6 (48), input links 0x17/0x35 (25), parking
//   0x14 (6) with 0x38 (total) and 0x39 (inside, outputs), anti-passback 0x5A/0x59 (8; only
//   above firmware 96, else RSP_ERROR). CMD_WRITE_PARAMETERS 0x20 (23 bytes, byte 1 must be
//   3): stored but the firmware, byte 22 kept as options2 at 23; answered from the old number,
//   then the controller answers to the new one. CMD_CLEAR_RECORDS 0x2D "DELALL" clears the
//   events.
//   CMD_READ_HL_UNITS 0x15: its 537HL units (SimHlUnits; none until set).
// Any other command, and the other type's clock command, is one this model does not know:
// RSP_ERROR when addressed to its number (so a wrong command shows at once), no answer to a
// broadcast (a device keeps off the line for what it cannot do).
// The test thread and the line's thread may call it at the same time.

#include "sim/SimHlUnits.h"
#include "sim/SimNode.h"

#include <array>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

class SimDoorController : public SimNode {
public:
    // controllerType: the node's model (position in ControllerName.txt); types 9, 10, 11 and 16
    // set their clock with CMD_SET_CLOCK_ALT and answer "no event" with 0x04.
    explicit SimDoorController(std::uint8_t number, int controllerType = 0);

    // Queues an event: the reply data of a poll that finds it (after DID and code); the poll
    // reply code is RSP_DATA. Data beyond SIM_REPLY_MAX_DATA bytes is cut off.
    void PushEvent(std::vector<std::uint8_t> eventData);
    // The same with another reply code in the poll reply.
    void PushEvent(std::uint8_t code, std::vector<std::uint8_t> eventData);
    std::size_t PendingEvents() const;
    int Polls() const;
    int Deletes() const;      // delete commands answered with RSP_ACK, with or without an event
    int ClockSets() const;    // clock settings taken
    // The seven clock bytes last set (second .. year % 100).
    std::array<std::uint8_t, 7> Clock() const;
    int Type() const { return type_; }
    bool UsesAltCommands() const;   // types 9, 10, 11, 16

    // The CMD_READ_PARAMETERS reply data; DefaultParameterBlock until replaced.
    std::vector<std::uint8_t> ParameterBlock() const;
    void SetParameterBlock(std::vector<std::uint8_t> block);
    // A plausible block (SimConstants.h): node number, SIM_DOOR_DEVICE_KIND, readers 1 and 2,
    // door numbers 1 and 2, SIM_DOOR_FIRMWARE.
    static std::vector<std::uint8_t> DefaultParameterBlock(std::uint8_t number);

    std::vector<std::uint8_t> Answer(const std::uint8_t* body, std::size_t n) override;

    // The 537HL units on it (tests and the command line set them).
    SimHlUnits& HlUnits() { return hlUnits_; }

    // The sheet's groups as stored (tests set and read them).
    struct Groups {
        std::array<std::uint8_t, 16> codes{};
        std::array<std::uint8_t, 48> relayLinks{};
        std::array<std::uint8_t, 17> pulses{};
        std::array<std::array<std::uint8_t, 48>, 7> days{};
        std::array<std::uint8_t, 25> diLinks{};
        std::array<std::uint8_t, 6> parking{};   // total, inside (big-endian), full, empty
        std::array<std::uint8_t, 8> doorBlock{0, 0, 19, 20, 0, 0, 0, 0};
    };
    Groups StoredGroups() const;
    void SetGroups(const Groups& g);

private:
    struct Event {
        std::uint8_t code;
        std::vector<std::uint8_t> data;
    };
    std::vector<std::uint8_t> Reply(std::uint8_t code, const std::vector<std::uint8_t>& data = {}) const;
    // The sheet's commands; empty when `ctl` is none of them.
    std::vector<std::uint8_t> AnswerGroup(std::uint8_t ctl, const std::uint8_t* data, std::size_t len);
    std::vector<std::uint8_t> Group(const std::uint8_t* from, std::size_t n) const;
    Groups groups_;
    SimHlUnits hlUnits_;

    mutable std::mutex mutex_;
    const int type_;
    std::deque<Event> events_;
    int polls_ = 0, deletes_ = 0, clockSets_ = 0;
    std::array<std::uint8_t, 7> clock_{};
    std::vector<std::uint8_t> parameters_;
};
