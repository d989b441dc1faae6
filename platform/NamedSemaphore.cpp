/*
 * Excludes holders on two levels: held_ and taking_, guarded by mutex_, order the threads that
 * share a handle, and a write lock on one byte of the object's file keeps out other handles. Wait
 * passes the first level, then polls for the second; Release undoes both.
 */
#include "platform/NamedSemaphore.h"

#include "platform/detail/ObjectFile.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace platform {

namespace {
// How often a waiter tries the lock again while another handle holds it.
constexpr std::chrono::milliseconds kTakePollStep{1};
} // namespace

NamedSemaphore::NamedSemaphore(detail::UniqueFd fd) : fd_(std::move(fd)) {}

NamedSemaphore::~NamedSemaphore() = default;   // a held semaphore is freed with its lock

std::unique_ptr<NamedSemaphore> NamedSemaphore::Create(std::string_view name)
{
    auto fd = detail::OpenObjectFile(name, true);
    if (!fd.Valid()) return nullptr;
    return std::unique_ptr<NamedSemaphore>(new NamedSemaphore(std::move(fd)));
}

std::unique_ptr<NamedSemaphore> NamedSemaphore::Open(std::string_view name)
{
    auto fd = detail::OpenObjectFile(name, false);
    if (!fd.Valid() || !detail::OthersHoldLock(fd.Get(), detail::kPresenceByte)) return nullptr;
    return std::unique_ptr<NamedSemaphore>(new NamedSemaphore(std::move(fd)));
}

bool NamedSemaphore::Wait(std::chrono::milliseconds timeout)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::max(timeout, std::chrono::milliseconds(0));
    std::unique_lock<std::mutex> lock(mutex_);
    if (!freed_.wait_until(lock, deadline, [this] { return !held_ && !taking_; })) return false;
    // The lock belongs to the open file description, so a second thread asking through the same
    // descriptor would be granted it too; taking_ keeps such threads out while the mutex is free
    // during the polling.
    taking_ = true;
    lock.unlock();

    // Other handles, here or in other processes: the write lock on the taken byte.
    bool got = false;
    for (;;) {
        if (detail::SetByteLock(fd_.Get(), detail::kTakenByte, F_WRLCK)) {
            got = true;
            break;
        }
        if (errno != EAGAIN && errno != EACCES) break;
        const auto now = Clock::now();
        // Checked after the attempt, so a zero time-out still gets one try.
        if (now >= deadline) break;
        std::this_thread::sleep_for(std::min<Clock::duration>(kTakePollStep, deadline - now));
    }

    lock.lock();
    taking_ = false;
    held_ = got;
    // After a failure the next thread may try; after a success it would only find held_ set.
    if (!got) freed_.notify_all();
    return got;
}

bool NamedSemaphore::Release()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!held_) return false;
    detail::SetByteLock(fd_.Get(), detail::kTakenByte, F_UNLCK);
    held_ = false;
    freed_.notify_all();
    return true;
}

} // namespace platform
