#pragma once
// Record collection of the gateway: cuts 64-character records out of the batches the monitor
// reads. A record is the 64 characters from a '*' (a '*' inside it is an ordinary character)
// and may be spread over several batches; characters outside a record are skipped up to the
// next '*'. A complete record is checked and decoded at once; a good one is handed out, a bad
// one dropped without a message and counted. Used by the monitor thread alone.

#include "monitor/QrvRecord.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class QrvAssembler {
public:
    struct Counters {
        std::uint64_t decoded = 0;          // records handed out
        std::uint64_t badLineEnds = 0;      // 64 characters without their CR LF pairs
        std::uint64_t badFields = 0;        // date, time or node not decimal digits
        std::uint64_t droppedPartial = 0;   // partial records dropped after a silence
    };

    // Takes one batch; every good record completed by it is appended to `out`, in order.
    // Returns how many were appended.
    int AssembleQrvText(const std::uint8_t* bytes, std::size_t count, std::vector<CqrvMsg>& out);
    // With 64 characters collected: checks and decodes them (appending a good record to
    // `out`) and starts over; 1 when a record was appended, else 0. Fewer: nothing happens.
    int ParseQrvRecord(std::vector<CqrvMsg>& out);
    // A silence on the line: a partly collected record is dropped.
    void DropPartial();

    // Characters of the record being collected, 0..63 between calls (0: skipping to '*').
    int Length() const { return static_cast<int>(length_); }
    const Counters& Stats() const { return stats_; }

private:
    std::array<std::uint8_t, QRV_RECORD_SIZE> record_{};
    std::size_t length_ = 0;
    Counters stats_;
};
