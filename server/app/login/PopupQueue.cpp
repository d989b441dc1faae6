/*
 * Passes popup requests between threads through a bounded list under one mutex; when it is full,
 * the newest request is refused.
 */
#include "server/app/login/PopupQueue.h"

bool PopupQueue::Push(std::string title, std::string text)
{
    std::lock_guard lock(mutex_);
    if (waiting_.size() >= POPUP_QUEUE_MAX) {
        ++dropped_;
        return false;
    }
    waiting_.push_back({std::move(title), std::move(text)});
    return true;
}

std::vector<PopupRequest> PopupQueue::TakeAll()
{
    std::lock_guard lock(mutex_);
    // The strings are moved out, so clear only removes emptied entries.
    std::vector<PopupRequest> all(std::make_move_iterator(waiting_.begin()), std::make_move_iterator(waiting_.end()));
    waiting_.clear();
    return all;
}

std::size_t PopupQueue::Dropped() const
{
    std::lock_guard lock(mutex_);
    return dropped_;
}
