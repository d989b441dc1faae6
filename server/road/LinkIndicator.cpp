#include "server/road/LinkIndicator.h"

void LinkIndicatorSlot::Set(LinkIndicator* indicator)
{
    std::lock_guard lock(mutex_);
    indicator_ = indicator;
}

LinkIndicator* LinkIndicatorSlot::Get() const
{
    std::lock_guard lock(mutex_);
    return indicator_;
}

void LinkIndicatorSlot::Show(int iconId) const
{
    // Held across the call: the frame's withdrawal waits for a switch in progress.
    std::lock_guard lock(mutex_);
    if (indicator_) indicator_->SetLinkIcon(iconId);
}
