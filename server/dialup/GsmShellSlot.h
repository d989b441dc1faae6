#pragma once
// The main frame as the GSM channels and their road see it: the tray icon and the popups.
// Null until the frame hands itself over; the frame withdraws itself (Set(nullptr, nullptr))
// before it is destroyed. Set and every use exclude each other, so once the withdrawal has
// returned no call into the old frame is running or will start. Any thread.

#include "server/road/LinkIndicator.h"
#include "server/road/PopupSink.h"

#include <mutex>
#include <string>

class GsmShellSlot {
public:
    void Set(LinkIndicator* icons, PopupSink* popups);
    // True while a frame is set.
    bool HasFrame() const;
    // Switches the tray icon; nothing without a frame.
    void Icon(int iconId) const;
    // Stores the popup texts and posts UM_SHOW_POPUP; nothing without a frame.
    void Popup(const std::string& title, const std::string& text) const;

private:
    mutable std::mutex mutex_;
    LinkIndicator* icons_ = nullptr;
    PopupSink* popups_ = nullptr;
};
