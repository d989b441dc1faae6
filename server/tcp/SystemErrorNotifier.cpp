/*
 * Keeps messages from several threads in a bounded queue under one mutex until a caller takes
 * them, and turns error codes into text.
 */
#include "server/tcp/SystemErrorNotifier.h"

#include <cstring>

void SystemErrorQueue::Notify(SystemMessage message)
{
    std::lock_guard lock(mutex_);
    if (messages_.size() >= SYSTEM_MESSAGES_KEPT) {
        messages_.pop_front();
        ++dropped_;
    }
    messages_.push_back(std::move(message));
}

std::vector<SystemMessage> SystemErrorQueue::TakeAll()
{
    std::lock_guard lock(mutex_);
    std::vector<SystemMessage> out(std::make_move_iterator(messages_.begin()), std::make_move_iterator(messages_.end()));
    messages_.clear();
    return out;
}

std::size_t SystemErrorQueue::Dropped() const
{
    std::lock_guard lock(mutex_);
    return dropped_;
}

std::string SystemErrorText(int code)
{
    char buf[256];
    // The returned pointer is used because this strerror_r may leave buf untouched and point
    // elsewhere.
    return ::strerror_r(code, buf, sizeof buf);
}
