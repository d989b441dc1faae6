/*
 * Keep records switches through atomics alone, without a lock; TakeToShow empties the outcome as
 * it reads it and compares the switch count with its previous look.
 */
#include "server/road/KeptLinkIcon.h"

#include "server/road/LinkIndicator.h"

void KeptLinkIcon::Keep(int iconId)
{
    current_.store(iconId);
    if (iconId == IDI_LINK_ERROR) {
        outcome_.store(IDI_LINK_ERROR);
    } else if (iconId == IDI_LINK_OK) {
        int none = 0;   // a good reply does not hide an error not yet shown
        outcome_.compare_exchange_strong(none, IDI_LINK_OK);
    }
    // Counted even when the same icon is set again, so a repeat also ends the standing state.
    switches_.fetch_add(1);
}

int KeptLinkIcon::TakeToShow()
{
    const unsigned switches = switches_.load();
    const bool standing = switches == seenSwitches_;
    seenSwitches_ = switches;
    if (const int outcome = outcome_.exchange(0)) return outcome;
    return standing ? current_.load() : 0;
}
