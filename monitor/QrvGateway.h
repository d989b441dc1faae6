#pragma once
// The gateway's queue and writer: decoded alarm-panel records wait here, oldest first, until
// each has updated its QrvStateFile and been appended as an EV_QRV_RECORD MessageRecord to the
// daily MessageFile of its date in the data folder, under "McuMsgServer" taken without waiting.
// A record that cannot be written holds back the ones behind it, so records reach the file in
// the order the panel printed them. Used by the monitor thread alone.
//
// The queue has a bound far above a day of records: while it is full, new records are dropped,
// counted and told (the drop notice). The hold-back notice is told once when records start
// being held back (an attempt failed) and once when the queue has drained again.

#include "monitor/QrvRecord.h"
#include "platform/Clock.h"
#include "platform/NamedSemaphore.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

// The name of the semaphore 537Server creates around its own appends.
inline constexpr const char* QRV_SEMAPHORE_NAME = "McuMsgServer";
// Records kept waiting at most: two days of a panel printing a record every second (about
// 10 MB), so a message file out of reach for hours costs no record.
inline constexpr std::size_t QRV_QUEUE_LIMIT = 2 * 24 * 60 * 60;
// The final write when monitoring ends gives up after this (the stop waits 10 s for the thread).
inline constexpr std::chrono::milliseconds QRV_FLUSH_TIMEOUT{8000};
inline constexpr std::chrono::milliseconds QRV_FLUSH_RETRY_PAUSE{10};

class QrvGateway {
public:
    using HoldBackNotice = std::function<void(bool heldBack)>;
    using DropNotice = std::function<void(std::uint64_t droppedSoFar)>;
    using Sleep = std::function<void(std::chrono::milliseconds)>;

    struct Counters {
        std::uint64_t written = 0;     // records appended and removed
        std::uint64_t attempts = 0;    // write attempts that did not append
        std::uint64_t droppedFull = 0; // records dropped because the queue was full
        std::uint64_t abandoned = 0;   // records the final write gave up
    };

    // `dataFolder` with or without a trailing separator (empty: the current folder).
    // `semaphore` and `clock` must outlive the gateway.
    QrvGateway(std::string dataFolder, platform::NamedSemaphore& semaphore, const platform::Clock& clock,
               HoldBackNotice notice = {}, std::size_t limit = QRV_QUEUE_LIMIT);

    // Queues a record at the tail; false when the queue is full (the record is dropped).
    bool Enqueue(const CqrvMsg& m);
    // One write attempt for the head: its state file (once), the semaphore without waiting,
    // its message file, one whole-record append. 1 when it was appended and removed, else 0
    // (it stays at the head).
    int WriteQrvRecord();
    // The final write: the queued records head first, each attempt repeated after a short
    // pause until it succeeds or `timeout` has passed. Returns the records given up.
    std::size_t Flush(std::chrono::milliseconds timeout = QRV_FLUSH_TIMEOUT);

    std::size_t Queued() const { return queue_.size(); }
    const CqrvMsg& Head() const { return queue_.front(); }
    const Counters& Stats() const { return stats_; }
    // Told of every record dropped because the queue was full.
    void SetDropNotice(DropNotice notice) { dropNotice_ = std::move(notice); }
    // Test seam: the pause between the final write's attempts.
    void SetSleep(Sleep sleep) { sleep_ = std::move(sleep); }

private:
    int HeldBack();   // notes a failed attempt; returns 0
    void Drained();

    std::string folder_;
    platform::NamedSemaphore& semaphore_;
    const platform::Clock& clock_;
    HoldBackNotice notice_;
    DropNotice dropNotice_;
    std::size_t limit_;
    Sleep sleep_;
    std::deque<CqrvMsg> queue_;
    bool heldBack_ = false;
    Counters stats_;
};
