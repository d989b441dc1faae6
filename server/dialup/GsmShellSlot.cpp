/*
 * Passes icon changes and popups to the main frame's two sinks, either of which may be null.
 */
#include "server/dialup/GsmShellSlot.h"

void GsmShellSlot::Set(LinkIndicator* icons, PopupSink* popups)
{
    std::lock_guard lock(mutex_);
    icons_ = icons;
    popups_ = popups;
}

bool GsmShellSlot::HasFrame() const
{
    std::lock_guard lock(mutex_);
    return icons_ != nullptr || popups_ != nullptr;
}

void GsmShellSlot::Icon(int iconId) const
{
    // The sink is called under the lock, so one that calls back into this slot would deadlock.
    std::lock_guard lock(mutex_);
    if (icons_) icons_->SetLinkIcon(iconId);
}

void GsmShellSlot::Popup(const std::string& title, const std::string& text) const
{
    std::lock_guard lock(mutex_);
    if (!popups_) return;
    popups_->SetPopupText(title, text);
    popups_->PostShowPopup();
}
