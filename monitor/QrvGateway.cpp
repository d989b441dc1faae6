/*
 * Keeps decoded records in a queue and writes them from the head, one per attempt. An attempt goes
 * through the state file, the semaphore and the message file in that order, and a failure at one
 * of them leaves the record at the head for the next call. HeldBack and Drained share one flag, so
 * a run of failures gives a single notice.
 */
#include "monitor/QrvGateway.h"

#include "monitor/QrvStateFile.h"
#include "records/MessageFile.h"

#include <thread>

namespace {
// The message file is tried once per attempt; the next pass tries again.
constexpr OpenAttempts QRV_OPEN_ONCE{1, std::chrono::milliseconds(0)};
} // namespace

QrvGateway::QrvGateway(std::string dataFolder, platform::NamedSemaphore& semaphore, const platform::Clock& clock,
                       HoldBackNotice notice, std::size_t limit)
    : folder_(std::move(dataFolder)), semaphore_(semaphore), clock_(clock), notice_(std::move(notice)), limit_(limit),
      sleep_([](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); })
{
}

bool QrvGateway::Enqueue(const CqrvMsg& m)
{
    if (queue_.size() >= limit_) {
        ++stats_.droppedFull;
        if (dropNotice_) dropNotice_(stats_.droppedFull);
        return false;
    }
    queue_.push_back(m);
    return true;
}

int QrvGateway::HeldBack()
{
    ++stats_.attempts;
    if (!heldBack_) {
        heldBack_ = true;
        if (notice_) notice_(true);
    }
    return 0;
}

void QrvGateway::Drained()
{
    if (heldBack_) {
        heldBack_ = false;
        if (notice_) notice_(false);
    }
}

int QrvGateway::WriteQrvRecord()
{
    if (queue_.empty()) return 0;
    CqrvMsg& m = queue_.front();
    // m refers to the queued record itself, so the cleared flag survives a failed append and the
    // retry goes straight to the semaphore.
    if (m.statePending) {
        if (!UpdateQrvStateFile(QrvStateFilePath(folder_, m.node, m.number), m.eventCode)) return HeldBack();
        m.statePending = false;
    }
    if (!semaphore_.TryWait()) return HeldBack();
    const MessageRecord record = BuildQrvMessageRecord(m, clock_.Now());
    // Opened, appended whole (a torn append is cut off again) and closed before the release.
    const bool appended =
        AppendMessageRecord(MessageFile::PathFor(folder_, m.year, m.month, m.day), record, QRV_OPEN_ONCE, false);
    // Released before the result is looked at, so a failed append gives the semaphore back too.
    semaphore_.Release();
    if (!appended) return HeldBack();
    queue_.pop_front();
    ++stats_.written;
    if (queue_.empty()) Drained();
    return 1;
}

std::size_t QrvGateway::Flush(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!queue_.empty()) {
        if (WriteQrvRecord()) continue;
        // The deadline is looked at only after a failed attempt: a timeout of 0 still gives the
        // head one try, and successful writes go on past it.
        if (std::chrono::steady_clock::now() >= deadline) break;
        sleep_(QRV_FLUSH_RETRY_PAUSE);
    }
    const std::size_t left = queue_.size();
    stats_.abandoned += left;
    queue_.clear();
    Drained();
    return left;
}
