#pragma once
// A fingerprint reader (controller types 5, 8, 15, 17), directly on the line (form 1) or
// behind a network controller (form 0). Stateful: what is written is what a later read gives.
//
// Answers, addressed to its number (CMD_READ_PARAMETERS also to 255):
//   0x12 [0]: RSP_DATA [0][kind][node][door][flags 1][flags 2][door-open][alarm output]
//     [arming delay][alarm delay][door-open timeout][arming password][edit password (4)]
//     [template capacity][firmware][0][0] and, from firmware 117, [flags 3];
//   0x1C: RSP_DATA [0][4 linkage codes][4 help codes]; 0x30 with 16 bytes: RSP_ACK;
//   0x50: RSP_DATA [0][record limit]; 0x51 with 2 bytes: RSP_ACK (firmware 37 and above);
//   0x55: RSP_DATA [0][error limit][flags 4][option 5]; 0x56 with 3 bytes: RSP_ACK (50 and above);
//   0x40 with 23 bytes (24 from 117): RSP_ACK, then it answers to the new number (byte 0);
//   0x2D "DELALL": RSP_ACK, its records cleared;
//   0x18 [day 0..6][1]: RSP_DATA [0][48-byte day]; 0x34 [day][1][48 bytes]: RSP_ACK;
//   0x5F: RSP_DATA [0][line 1 (16)][line 2 (16)]; 0x5E with 32 bytes: RSP_ACK (70 and above);
//   the poll (RSP_ACK: no event), "DEL" and the clock, as a door controller answers them;
//   the template commands of its type's module (SimTemplateModule.h).
// What its firmware lacks, a wrong length and any other command give RSP_ERROR; a broadcast
// of anything but 0x12 gets no answer. Multi-byte values are big-endian. A fault set for one
// command applies to its replies (silence, wrong code, short reply, bad checksum).
// The test thread and the line's thread may call it at the same time.

#include "sim/SimFault.h"
#include "sim/SimNode.h"
#include "sim/SimTemplateModule.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

inline constexpr std::uint8_t SIM_FP_KIND = 0x13;
inline constexpr int SIM_FP_FIRMWARE = 117;

// A fingerprint reader's controller types.
bool SimIsFpReaderType(int controllerType);

enum class SimCommandFault {
    None,
    Silence,
    WrongCode,    // RSP_DATA <-> RSP_ACK, RSP_ERROR -> RSP_ACK
    ShortReply,   // the last data byte left out
    BadChecksum,  // the frame's SUM wrong
};

class SimFpReader : public SimNode {
public:
    // `type`: the controller type, which chooses the template module.
    SimFpReader(std::uint8_t number, int firmware = SIM_FP_FIRMWARE, int type = 8);

    int Firmware() const { return firmware_; }
    // The fault of every reply to `command` until set to None.
    void SetCommandFault(std::uint8_t command, SimCommandFault fault);

    struct State {
        std::uint8_t kind = SIM_FP_KIND;
        std::uint8_t door = 1;
        std::uint8_t flags1 = 0x22, flags2 = 0x01, flags3 = 0x00, flags4 = 0x00, option5 = 0;
        std::uint16_t doorOpen = 500, alarmOutput = 1000, armingDelay = 0, alarmDelay = 0, openTimeout = 3000;
        std::uint16_t armingPassword = 0;
        std::uint32_t editPassword = 123456;
        std::uint16_t capacity = 1900;
        std::array<std::uint16_t, 4> linkage{}, help{1111, 2222, 3333, 4444};
        std::uint16_t recordLimit = 10000;
        std::uint8_t errorLimit = 3;
        std::array<std::array<std::uint8_t, 48>, 7> days{};
        std::string standby = std::string("WELCOME         ") + "537 FP READER   ";
        int records = 12;
        int polls = 0;   // polls answered
    };
    State Snapshot() const;
    void Set(const State& s);

    // Runs `f` on the template module under the reader's lock.
    void WithTemplates(const std::function<void(SimTemplateModule&)>& f);

    std::vector<std::uint8_t> Answer(const std::uint8_t* body, std::size_t n) override;
    SimFaultKind TakeFrameFault() override;

private:
    std::vector<std::uint8_t> Serve(std::uint8_t ctl, const std::uint8_t* data, std::size_t len, bool& renumber,
                                    std::uint8_t& newNumber);

    mutable std::mutex mutex_;
    const int firmware_;
    State s_;
    SimTemplateModule templates_;
    std::map<std::uint8_t, SimCommandFault> faults_;
    SimFaultKind frameFault_ = SimFaultKind::None;
};
