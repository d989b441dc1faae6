#pragma once
// What a simulated 318E keeps of its own, and its answers to the commands on it:
//   READ_CONFIG 0x26 → RSP_DATA, the 15 configuration bytes; WRITE_CONFIG 0x46 [15] → RSP_ACK,
//     stored (the controller keeps answering at its address);
//   SET_CLOCK 0x44 [7] → RSP_ACK, stored; READ_CLOCK 0x24 → RSP_DATA, the 7 bytes advanced by
//     the time since (second, minute, hour, weekday 1 = Sunday, day, month, year % 100);
//   STOP_SEQUENCE 0x2C → RSP_ACK, the sequence program stops; CLEAR_MESSAGES 0x32 → RSP_ACK,
//     its kept messages are emptied;
//   READ_IO_POINT 0x22 [1][p] → RSP_DATA, 40 bytes; WRITE_IO_POINT 0x42 [1][p][40] → RSP_ACK,
//     stored as sent; another first byte or length → RSP_ERROR;
//   per program kind (scan: 0x3A prepare, 0x4E query, 0x3B write, 0x4C confirm, 0x39 finish;
//     sequence: 0x2C stop, 0x4F, 0x45, 0x49, 0x2B) a 10340-byte image: the preparing command
//     arms it and fills it with 0x81 (the installed program stays); a query answers RSP_ACK
//     once armed, else RSP_ERROR; a block [offH][offL][k][k bytes] is stored (RSP_ERROR when
//     not armed, k outside 1..80, past 10340 or a length that does not match); a confirm must
//     repeat the last write exactly (a repeated write or confirm is taken again); the finish
//     [nH][nL][sH][sL] answers RSP_ACK only when the 16-bit sum of image[0..n) is s and every
//     write was confirmed, and installs image[0..n).
//   READ_RCU_PAUSE 0x55 → RSP_DATA, the 32-byte pause mask; WRITE_RCU_PAUSE 0x56 [32] → RSP_ACK,
//     stored; another length → RSP_ERROR.
// Nothing else is its own (nullopt). Thread-safe.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

inline constexpr std::size_t SIM_318_CONFIG_SIZE = 15;
inline constexpr std::size_t SIM_318_POINTS = 256;
inline constexpr std::size_t SIM_318_POINT_SIZE = 40;
inline constexpr std::size_t SIM_318_PROGRAM_SIZE = 10340;
inline constexpr std::size_t SIM_318_KEPT_MESSAGES = 3;
inline constexpr std::size_t SIM_318_PAUSE_MASK_SIZE = 32;

enum class Sim318Program { Scan = 0, Sequence = 1 };

class Sim318Memory {
public:
    struct Answer {
        std::uint8_t code;
        std::vector<std::uint8_t> data;
    };
    explicit Sim318Memory(std::uint8_t nodeId);

    std::optional<Answer> Handle(std::uint8_t ctl, const std::uint8_t* data, std::size_t n);

    std::array<std::uint8_t, SIM_318_CONFIG_SIZE> Config() const;
    std::array<std::uint8_t, SIM_318_POINT_SIZE> Point(std::size_t p) const;
    void SetPoint(std::size_t p, const std::array<std::uint8_t, SIM_318_POINT_SIZE>& record);
    std::vector<std::uint8_t> Installed(Sim318Program kind) const;
    std::size_t KeptMessages() const;
    bool SequenceRunning() const;
    std::array<std::uint8_t, SIM_318_PAUSE_MASK_SIZE> PauseMask() const;
    void SetPauseMask(const std::array<std::uint8_t, SIM_318_PAUSE_MASK_SIZE>& mask);
    // The clock as READ_CLOCK would give it now.
    std::array<std::uint8_t, 7> Clock() const;

private:
    struct Image {
        bool armed = false;
        std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(SIM_318_PROGRAM_SIZE, 0x81);
        std::vector<std::uint8_t> lastWrite;   // [offH][offL][k][bytes] not yet confirmed
        bool unconfirmed = false;
        bool skipped = false;                  // a block went unconfirmed
        std::vector<std::uint8_t> installed;
    };
    Answer Block(Image& image, bool confirm, const std::uint8_t* data, std::size_t n);
    Answer Finish(Image& image, const std::uint8_t* data, std::size_t n, bool sequence);
    std::array<std::uint8_t, 7> ClockLocked() const;

    mutable std::mutex mutex_;
    std::array<std::uint8_t, SIM_318_CONFIG_SIZE> config_{};
    std::array<std::uint8_t, 7> clock_{};
    std::chrono::steady_clock::time_point clockSet_;
    std::size_t keptMessages_ = SIM_318_KEPT_MESSAGES;
    bool sequenceRunning_ = true;
    std::vector<std::array<std::uint8_t, SIM_318_POINT_SIZE>> points_ =
        std::vector<std::array<std::uint8_t, SIM_318_POINT_SIZE>>(SIM_318_POINTS);
    std::array<Image, 2> images_;
    std::array<std::uint8_t, SIM_318_PAUSE_MASK_SIZE> pauseMask_{};
};
