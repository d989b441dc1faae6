#pragma once
// CModemInfo: the installed telephone modem's model name, from the system's modem list
// (ModemList.h). The link opening offers LINK_MODEM only when there is one; the link settings
// dialog shows it. A short-lived lookup object; user-interface thread.

#include "platform/Profile.h"
#include "server/dialup/ModemInfo.h"

#include <string>

class CModemInfo final : public ModemInfo {
public:
    // The system's modem list file.
    CModemInfo();
    // Another list (tests).
    explicit CModemInfo(platform::Profile list) : list_(std::move(list)) {}
    ~CModemInfo() override = default;

    // The first model of entries 0000 to 0009 that is not empty and does not contain
    // "IP Virtual Modem" (the telephony system's network pseudo-modem); empty when none.
    std::string GetModemName() override;

private:
    platform::Profile list_;
};
