#pragma once
// CRcuNode (dialog 1020, "RCU設定"): one RCU module behind a 318, its node number, type and
// configuration read and written back through the 318 (always relayed, outer DID the chosen
// 318). Types 0 (RCU), 1 (AI8), 2 (AO8) and 5 (IO8) are accepted.
//
// The write needs a good read of that RCU id through that 318: the reply must carry every byte
// its type uses. A read at "ANY" (255) writes to the id the module reported, unless that is
// 255 too: a write to 255 would renumber every module behind the 318 at once. The write checks
// the values it sends (node id 1..254; points 2..8, scan and average 1..255 for the types that
// carry them); the read checks nothing.

#include "server/dialogs/ChannelTypeNames.h"
#include "server/dialogs/DialogLogic.h"
#include "server/tools/rcu/RcuStrings.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace rcunode {
inline constexpr int CHANNELS = 8;
inline constexpr std::uint8_t ANY_RCU = 255;
} // namespace rcunode

class CRcuNode final : public DialogLogic {
public:
    CRcuNode(RequestLink& link, DialogHost& host, std::vector<std::uint8_t> channelList);
    int DialogId() const override { return IDD_RCU_NODE; }

    void OnInitDialog();
    // Button 1138: the chosen RCU read through the chosen 318; a failed read closes the dialog.
    void OnRead();
    // Combo 1114's selection ended: the current RCU id read through the newly chosen 318.
    void OnSelchange318();
    // Button 1139.
    void OnWrite();
    bool ReadConfig();

    // The dialog is to close as cancelled (a failed read from the button, a wrong type).
    bool CloseRequested() const { return close_; }
    std::uint8_t Type() const { return type_; }

private:
    bool Take318();
    void AllowWrite(bool on);

    Mcu318Choices choices_;
    std::optional<std::uint8_t> chosen318_;
    std::uint8_t rcuId_ = rcunode::ANY_RCU;
    std::uint8_t type_ = 10;
    std::uint8_t config1_ = 0, direction_ = 0, config3_ = 0, level_ = 0;
    std::optional<std::uint8_t> writeTo_;   // the RCU id a good read through chosen318_ reached
    bool close_ = false;
};
