#pragma once
// KeptLinkIcon: the link icon as the roads last switched it, kept for a display that looks at
// its own pace. An exchange switches the icon three times within some 40 ms (sending, waiting,
// good reply or error); showing each switch would wake the display three times an exchange for
// pictures nobody can see. At each look the display gets:
// - the outcome of an exchange (IDI_LINK_OK, IDI_LINK_ERROR) that ended since the last look,
//   an error before a good reply, so that every outcome stays up for at least one look;
// - else the icon set last, once it has stood since the previous look (a long wait, a TCP/IP
//   connect under way);
// - else 0: a switch began since the last look and is likely over before the next one; keep
//   what is shown.
// Keep: any thread, never blocks. TakeToShow: the display's thread.

#include <atomic>

class KeptLinkIcon {
public:
    void Keep(int iconId);
    // The icon to show now, or 0 to keep what is shown.
    int TakeToShow();

private:
    std::atomic<int> current_{0};
    std::atomic<int> outcome_{0};      // since the last look; 0 = none
    std::atomic<unsigned> switches_{0};
    unsigned seenSwitches_ = 0;        // at the last look
};
