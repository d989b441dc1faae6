#include "server/tools/connection/CNodeOnline.h"

#include "protocol/CommandCodes.h"
#include "protocol/NetworkForm.h"
#include "server/dialogs/ToolRequest.h"

#include <array>

namespace {
constexpr std::size_t FIRST_DATA = 3;   // direct position of the first data byte
} // namespace

CNodeOnline::CNodeOnline(RequestLink& link, DialogHost& host, const NodeOnlineSnapshot& snapshot,
                         std::vector<std::string> names, std::string rootText)
    : DialogLogic(link, host), snapshot_(snapshot), names_(std::move(names)), rootText_(std::move(rootText))
{
}

MaybeReply CNodeOnline::Ask(bool relayed, std::uint8_t outer, std::uint8_t node, std::uint8_t cmd,
                            std::span<const std::uint8_t> data)
{
    if (cancelled_) return std::nullopt;
    const std::int32_t form = relayed ? NET_FORM_318E : NET_FORM_5XX_6XXE;
    const ToolRequester requester(Link(), [form] { return form; }, outer);
    const ToolReply r = requester.Send(node, cmd, data);
    if (!r.Came()) return std::nullopt;
    NodeReply reply{r.Code(), {}};
    for (std::size_t p = FIRST_DATA; r.Reaches(p); ++p) reply.data.push_back(r.At(p));
    return reply;
}

Mcu318Replies CNodeOnline::Ask318(int n)
{
    const auto node = static_cast<std::uint8_t>(n);
    Mcu318Replies r;
    r.config = Ask(false, node, node, CMD_MCU_READ_CONFIG);
    const auto bounds = BoundsFrom(r.config);
    if (!bounds) return r;   // its bounds are unknown: nothing more is asked of it
    for (std::size_t block = 0; block < r.status.size(); ++block) {
        const std::array<std::uint8_t, 2> range = {static_cast<std::uint8_t>(block * STATUS_BLOCK),
                                                   static_cast<std::uint8_t>(STATUS_BLOCK)};
        r.status[block] = Ask(false, node, node, CMD_MCU_READ_CHANNEL_STATUS, range);
    }
    const std::uint8_t readerType = snapshot_.readerType[static_cast<std::size_t>(n)];
    for (int i : HlSubNodes(*bounds, StatesFrom(r.status), readerType))
        r.hlUnits[i] = Ask(true, node, static_cast<std::uint8_t>(i), CMD_READ_HL_UNITS);
    return r;
}

void CNodeOnline::OnInitDialog()
{
    const std::vector<int> nodes = snapshot_.PolledNodes();
    progress_.SetRange(static_cast<int>(nodes.size()));
    NodeOnlineReplies replies;
    for (int n : nodes) {
        if (cancelled_) return;
        const auto at = static_cast<std::size_t>(n);
        if (snapshot_.networkForm == NET_FORM_318E) {
            if (snapshot_.failCount[at] == 0) replies.mcu[n] = Ask318(n);
        } else if (AsksHlUnits(snapshot_, n)) {
            const auto node = static_cast<std::uint8_t>(n);
            replies.hlUnits[n] = Ask(false, node, node, CMD_READ_HL_UNITS);
        }
        progress_.Step();
    }
    if (cancelled_) return;
    tree_ = BuildNodeTree(snapshot_, names_, replies, rootText_);
    built_ = true;
}
