#pragma once
// The events whose "DEL" went unanswered, one per source (a node, or a reader behind a network
// controller). A controller offers such an event again; equal in record positions 0..78 (all
// but the PC time stamp and what the engine sets after it), it is deleted again without being
// stored a second time. Kept by the source that was polled, never inferred from a message
// file: in forms 1 to 3 a record names no node reliably.
//
// The table lives in a file mapped shared (in the runtime folder), so that it outlives a
// crash of the server: the kernel keeps what was written to the mapping when the process
// dies, with no sync per event (a power loss does lose it, and the controller's repeat is
// then stored twice, as without the table). An event is marked pending before its append and
// remembered once it is stored, so that the table never knows an event later than the
// message file does; a pending mark left by a crash is settled at the next start against the
// message file (SettlePending). Without a file, or when it cannot be mapped, the table is in
// memory only. Link thread only; one engine uses the file at a time.

#include "records/MessageRecord.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>

class UnacknowledgedDeletes {
public:
    // The record positions compared: those before the PC time stamp.
    static constexpr std::size_t COMPARED = 79;

    static std::uint32_t Node(std::uint8_t node) { return node; }
    static std::uint32_t Reader(std::uint8_t controller, std::uint8_t sub)
    {
        return NODES + (static_cast<std::uint32_t>(controller) << 8) + sub;
    }

    // `file` empty: in memory only.
    explicit UnacknowledgedDeletes(const std::filesystem::path& file = {});
    ~UnacknowledgedDeletes();
    UnacknowledgedDeletes(const UnacknowledgedDeletes&) = delete;
    UnacknowledgedDeletes& operator=(const UnacknowledgedDeletes&) = delete;

    // True when `r` is the source's event that was stored and whose delete went unanswered.
    bool IsRepeat(std::uint32_t source, const MessageRecord& r) const;
    // `r` is about to be appended: pending until Stored or Forget.
    void Pending(std::uint32_t source, const MessageRecord& r);
    // The pending event was stored: remembered until its delete is acknowledged.
    void Stored(std::uint32_t source);
    // The pending event was not stored.
    void Forget(std::uint32_t source);
    // The answer to the source's "DEL": acknowledged, its event is gone from the controller.
    void DeleteAnswered(std::uint32_t source, bool acknowledged);

    // Settles the marks a crash left pending: remembered when `inFile(source, r)` finds the
    // event (positions 0..78 in `r`, the rest 0) in its message file, forgotten otherwise.
    void SettlePending(const std::function<bool(std::uint32_t source, const MessageRecord& r)>& inFile);

    // Bytes of the table: one entry (a mark byte and the compared positions) per source.
    static constexpr std::size_t ENTRY = 1 + COMPARED;
    static constexpr std::size_t NODES = 256;
    static constexpr std::size_t SOURCES = NODES + 256 * 256;
    static constexpr std::size_t TABLE_SIZE = SOURCES * ENTRY;

private:
    std::uint8_t* Entry(std::uint32_t source) const;

    std::uint8_t* table_ = nullptr;   // TABLE_SIZE bytes, zero where nothing is remembered
};
