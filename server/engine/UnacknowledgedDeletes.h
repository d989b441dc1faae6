#pragma once
// The events whose "DEL" went unanswered, one per source (a node, or a reader behind a network
// controller). A controller offers such an event again; equal in record positions 0..78 (all
// but the PC time stamp and what the engine sets after it), it is deleted again without being
// stored a second time. Kept by the source that was polled, never inferred from a message
// file: in forms 1 to 3 a record names no node reliably. Link thread only.

#include "records/MessageRecord.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>

class UnacknowledgedDeletes {
public:
    // The record positions compared: those before the PC time stamp.
    static constexpr std::size_t COMPARED = 79;

    static std::uint32_t Node(std::uint8_t node) { return node; }
    static std::uint32_t Reader(std::uint8_t controller, std::uint8_t sub)
    {
        return 0x10000u | (static_cast<std::uint32_t>(controller) << 8) | sub;
    }

    // True when `r` is the source's event whose delete went unanswered.
    bool IsRepeat(std::uint32_t source, const MessageRecord& r) const;
    // `r` was stored (or found a repeat): remembered until its delete is acknowledged.
    void Stored(std::uint32_t source, const MessageRecord& r);
    // The answer to the source's "DEL": acknowledged, its event is gone from the controller.
    void DeleteAnswered(std::uint32_t source, bool acknowledged);

private:
    std::map<std::uint32_t, std::array<std::uint8_t, COMPARED>> events_;
};
