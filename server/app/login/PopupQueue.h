#pragma once
// The popup requests between the threads: the link thread and the GSM channels store a
// popup's title and text here (SetPopupText) and then ask the user-interface thread to show
// it; that thread takes every stored request in the order they came. So two requests in
// quick succession both show their own texts. Bounded: past POPUP_QUEUE_MAX waiting requests
// a new one is dropped and counted. Any thread; never blocks beyond the short lock.

#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

inline constexpr std::size_t POPUP_QUEUE_MAX = 64;

struct PopupRequest {
    std::string title;
    std::string text;
};

class PopupQueue {
public:
    // False (and counted) when the queue is full.
    bool Push(std::string title, std::string text);
    // Every waiting request, oldest first; the queue is then empty.
    std::vector<PopupRequest> TakeAll();
    std::size_t Dropped() const;

private:
    mutable std::mutex mutex_;
    std::deque<PopupRequest> waiting_;
    std::size_t dropped_ = 0;
};
