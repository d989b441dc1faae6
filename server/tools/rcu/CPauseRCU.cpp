#include "server/tools/rcu/CPauseRCU.h"

#include "protocol/CommandCodes.h"
#include "server/dialogs/ToolRequest.h"

#include <algorithm>
#include <cstdio>

using namespace pausercu;

namespace {
constexpr std::size_t DATA = 3;
constexpr int LAST_START = 245;   // the last page shows 245..254, not 251..260
} // namespace

CPauseRCU::CPauseRCU(RequestLink& link, DialogHost& host, std::vector<std::uint8_t> channelList)
    : DialogLogic(link, host), choices_(Mcu318ChoicesFrom(channelList))
{
}

int CPauseRCU::PageStart(int page)
{
    return std::min(page * BOXES + 1, LAST_START);
}

bool CPauseRCU::Stopped(int k) const
{
    return Bit(PageStart(page_) + k);
}

void CPauseRCU::OnInitDialog()
{
    controls_.SetItems(IDC_318, choices_.entries);
    std::vector<std::string> ranges;
    for (int p = 0; p < PAGES; ++p) {
        char s[16];
        std::snprintf(s, sizeof s, "%03d - %03d", p * BOXES + 1, p * BOXES + BOXES);
        ranges.emplace_back(s);
    }
    controls_.SetItems(IDC_RANGE, std::move(ranges));
    controls_.SetValue(IDC_RANGE, 0);
    page_ = 0;
    ShowPage();
    if (choices_.channels.empty()) {
        controls_.SetValue(IDC_318, -1);
        controls_.Disable(IDC_318);
        controls_.Disable(IDC_RANGE);
        EnableEditing();
        return;
    }
    controls_.SetValue(IDC_318, static_cast<int>(choices_.channels.size()) - 1);
    chosen318_ = choices_.channels.back();
    ReadMask(*chosen318_);
}

void CPauseRCU::OnSelchange318()
{
    const int entry = controls_.Value(IDC_318);
    if (entry < 0 || entry >= static_cast<int>(choices_.channels.size())) return;
    chosen318_ = choices_.channels[static_cast<std::size_t>(entry)];
    // What was toggled belongs to the previous 318: it goes whatever the read brings.
    maskValid_ = false;
    ReadMask(*chosen318_);
}

bool CPauseRCU::ReadMask(std::uint8_t node)
{
    const ToolReply r = ToolRequester(Link(), {}).SendDirect(node, CMD_MCU_READ_RCU_PAUSE);
    const bool good = r.Good(RSP_DATA, DATA + MASK_SIZE - 1);
    if (good) {
        for (std::size_t i = 0; i < MASK_SIZE; ++i) mask_[i] = r.At(DATA + i);
        page_ = 0;
        controls_.SetValue(IDC_RANGE, 0);
        ShowPage();
    }
    maskValid_ = good && node == chosen318_;
    EnableEditing();
    return good;
}

void CPauseRCU::OnSelchangeRange()
{
    const int p = controls_.Value(IDC_RANGE);
    if (p < 0 || p >= PAGES) return;
    page_ = p;
    ShowPage();
}

void CPauseRCU::OnToggle(int k)
{
    if (!maskValid_ || k < 0 || k >= BOXES) return;
    const int r = PageStart(page_) + k;
    mask_[static_cast<std::size_t>(r / 8)] ^= static_cast<std::uint8_t>(1u << (r % 8));
    ShowPage();
}

void CPauseRCU::ShowPage()
{
    const int n = PageStart(page_);
    for (int k = 0; k < BOXES; ++k) {
        const int r = n + k;
        char s[16];
        std::snprintf(s, sizeof s, "%03d:%s", r, Bit(r) ? "STOP" : "LINK");
        controls_.SetText(IDC_FIRST_BOX + k, s);
        controls_.SetChecked(IDC_FIRST_BOX + k, Bit(r));
    }
}

void CPauseRCU::EnableEditing()
{
    for (int k = 0; k < BOXES; ++k) controls_.Enable(IDC_FIRST_BOX + k, maskValid_);
    controls_.Enable(IDC_OK, maskValid_);
}

bool CPauseRCU::WriteMask(std::uint8_t node)
{
    if (!maskValid_ || node != chosen318_) return false;
    const ToolReply r = ToolRequester(Link(), {}).SendDirect(node, CMD_MCU_WRITE_RCU_PAUSE, mask_);
    return r.Good(RSP_ACK);
}
