/*
 * Plays the serial device from a Script that the test and the link share, all of it guarded by the
 * Script's mutex. Pushes add events, and Read waits on the condition variable until an event, an
 * abort or its time limit comes. The two queues run in step: an Ok event owns one entry in bytes,
 * a line error owns none, so they must be filled, taken and cleared together.
 */
#include "tests/serial/FakeSerialLink.h"

#include <algorithm>
#include <cstring>

void FakeSerialLink::Script::PushBytes(const Bytes& b)
{
    std::lock_guard<std::mutex> lk(mutex);
    events.push_back({b.size(), platform::ReadStatus::Ok});
    bytes.push_back(b);
    // Everyone is woken, since a test may wait on the same variable as a blocked Read.
    changed.notify_all();
}

void FakeSerialLink::Script::PushLineError()
{
    std::lock_guard<std::mutex> lk(mutex);
    events.push_back({0, platform::ReadStatus::LineError});
    changed.notify_all();
}

bool FakeSerialLink::Open(std::string_view)
{
    std::lock_guard<std::mutex> lk(s_->mutex);
    if (s_->failOpen) return false;
    s_->open = true;
    return true;
}

void FakeSerialLink::Close()
{
    std::lock_guard<std::mutex> lk(s_->mutex);
    s_->open = false;
}

void FakeSerialLink::Purge()
{
    std::lock_guard<std::mutex> lk(s_->mutex);
    ++s_->purges;
    s_->events.clear();
    s_->bytes.clear();
    if (s_->readsInProgress) abort_ = true;
    s_->changed.notify_all();
}

void FakeSerialLink::Interrupt()
{
    std::lock_guard<std::mutex> lk(s_->mutex);
    if (s_->readsInProgress) abort_ = true;
    s_->changed.notify_all();
}

long FakeSerialLink::Write(const std::uint8_t* data, std::size_t n, std::chrono::milliseconds)
{
    Bytes b(data, data + n);
    std::function<void(const Bytes&)> cb;
    {
        std::lock_guard<std::mutex> lk(s_->mutex);
        if (!s_->open) return -1;
        s_->writes.push_back(b);
        // The callback is copied under the lock but called after its release. It can then answer
        // with PushBytes, which takes the same non-recursive mutex and would otherwise deadlock.
        cb = s_->onWrite;
    }
    if (cb) cb(b);
    return static_cast<long>(n);
}

platform::ReadResult FakeSerialLink::Read(std::uint8_t* buf, std::size_t max, const platform::ReadTimeouts& t)
{
    std::unique_lock<std::mutex> lk(s_->mutex);
    ++s_->reads;
    if (!s_->open || s_->failReadsAtOnce) return {0, platform::ReadStatus::Failed};
    ++s_->readsInProgress;
    // An abort counts only for the read it met, so one left over must not end this read.
    abort_ = false;
    const auto total = t.totalConstant + t.totalPerByte * static_cast<long>(max);
    s_->changed.notify_all();
    const bool woke = s_->changed.wait_for(lk, total, [&] { return abort_ || !s_->events.empty(); });
    --s_->readsInProgress;
    s_->changed.notify_all();
    // Running out of time is not an error: the result is Ok with 0 bytes.
    if (!woke) return {0, platform::ReadStatus::Ok};
    // The abort goes before the queue, so bytes pushed just after a purge wait for the next read.
    if (abort_) {
        abort_ = false;
        if (!s_->staleOnAbort.empty()) {
            const std::size_t n = std::min(max, s_->staleOnAbort.size());
            std::memcpy(buf, s_->staleOnAbort.data(), n);
            s_->staleOnAbort.clear();
            return {n, platform::ReadStatus::Ok};
        }
        return {0, platform::ReadStatus::Aborted};
    }
    platform::ReadResult ev = s_->events.front();
    // A line error has no entry in bytes, so only the event is removed.
    if (ev.status != platform::ReadStatus::Ok) {
        s_->events.pop_front();
        return ev;
    }
    Bytes& data = s_->bytes.front();
    // A read returns bytes of one push at most. With 10 bytes queued and room for 4, three reads
    // return 4, 4 and 2, and the event goes with the last of them.
    const std::size_t n = std::min(max, data.size());
    std::memcpy(buf, data.data(), n);
    data.erase(data.begin(), data.begin() + static_cast<long>(n));
    if (data.empty()) {
        s_->events.pop_front();
        s_->bytes.pop_front();
    }
    return {n, platform::ReadStatus::Ok};
}
