#pragma once
// CPauseRCU (dialog 1018, "PAUSE RCU NODE ON MCU"): a 318's pause mask, one bit per RCU number
// (set: the 318 does not scan that RCU, "STOP"; clear: it does, "LINK"), shown ten RCUs a page.
// The mask is read when the dialog opens and whenever another 318 is chosen (toggles made for
// the previous one are dropped); WriteMask sends it back after the dialog closed with OK.
//
// Only a mask that this dialog read from the chosen 318 is ever written: after a failed read
// (no reply, another code, or fewer than 32 bytes) the boxes and OK are disabled until a read
// of the chosen 318 succeeds. With no 318 listed nothing is sent and only leave is offered.

#include "server/dialogs/ChannelTypeNames.h"
#include "server/dialogs/DialogLogic.h"
#include "server/tools/rcu/RcuStrings.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pausercu {
inline constexpr int BOXES = 10;
inline constexpr int PAGES = 26;
inline constexpr std::size_t MASK_SIZE = 32;
} // namespace pausercu

class CPauseRCU final : public DialogLogic {
public:
    CPauseRCU(RequestLink& link, DialogHost& host, std::vector<std::uint8_t> channelList);
    int DialogId() const override { return IDD_PAUSE_RCU; }

    // Combos filled, the last 318 chosen, first page; its mask read.
    void OnInitDialog();
    // Combo 1114's selection ended: the newly chosen 318's mask read.
    void OnSelchange318();
    // Combo 1249: the page shown.
    void OnSelchangeRange();
    // Box 1143 + k clicked: its RCU's bit flipped.
    void OnToggle(int k);

    // True when the 318 acknowledged the mask. Sends nothing unless the mask was read from it.
    bool WriteMask(std::uint8_t node);
    bool ReadMask(std::uint8_t node);

    std::optional<std::uint8_t> Chosen318() const { return chosen318_; }
    // Read from the chosen 318 (what OK may write).
    bool MaskValid() const { return maskValid_; }
    const std::array<std::uint8_t, pausercu::MASK_SIZE>& Mask() const { return mask_; }
    // The first RCU number of page p (at most 245).
    static int PageStart(int page);
    // Whether box k's RCU is stopped (the QDialog draws it red).
    bool Stopped(int k) const;

private:
    void ShowPage();
    void EnableEditing();
    bool Bit(int r) const { return (mask_[static_cast<std::size_t>(r / 8)] >> (r % 8) & 1) != 0; }

    Mcu318Choices choices_;
    int page_ = 0;
    std::optional<std::uint8_t> chosen318_;
    std::array<std::uint8_t, pausercu::MASK_SIZE> mask_{};
    bool maskValid_ = false;
};
