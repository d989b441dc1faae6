#pragma once
// The installed telephone modem's model name. The link opening offers LINK_MODEM only when
// there is one. User-interface thread.

#include <string>

class ModemInfo {
public:
    virtual ~ModemInfo() = default;
    // The model name of the first installed modem; empty when there is none.
    virtual std::string GetModemName() = 0;
};

// No modem list yet: no modem is installed.
class NoModemInfo final : public ModemInfo {
public:
    std::string GetModemName() override { return {}; }
};
