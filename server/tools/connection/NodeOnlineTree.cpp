#include "server/tools/connection/NodeOnlineTree.h"

#include "protocol/ControllerRequest.h"
#include "protocol/NetworkForm.h"
#include "server/app/ControllerNames.h"

#include <algorithm>
#include <cstdio>

namespace {

// Configuration data bytes: D at 2, A at 4, O at 5, R at 6.
constexpr std::size_t CONFIG_BYTES_USED = 7;
// 537HL reply data: [0], units 1..8 at 1, units 9..16 at 2, the state of unit u at 2 + u.
constexpr std::size_t HL_BITS_LOW = 1;
constexpr std::size_t HL_BITS_HIGH = 2;

constexpr std::uint8_t SUB_NODE_FAILING = 0x83;
constexpr std::uint8_t READER_537E = 1;
constexpr std::int32_t MAX_CONTROLLER_TYPE = 17;

template <class... Args>
std::string Format(const char* format, Args... args)
{
    char buf[96];
    std::snprintf(buf, sizeof buf, format, args...);
    return buf;
}

// Line `index` of ControllerName.txt, its default when the file did not hold it.
std::string NameLine(const std::vector<std::string>& names, std::size_t index)
{
    if (index < names.size()) return names[index];
    return std::string(DefaultControllerNames()[index]);
}

int SubNodeImage(const std::optional<std::uint8_t>& state)
{
    if (!state) return NODE_IMAGE_OTHER;
    if (*state == 0) return NODE_IMAGE_ONLINE;
    return *state == SUB_NODE_FAILING ? NODE_IMAGE_FAILING : NODE_IMAGE_OTHER;
}

int UnitImage(std::uint8_t state)
{
    if (state == 0) return NODE_IMAGE_ONLINE;
    return state == 0x80 || state == 0x83 || state == 0x87 ? NODE_IMAGE_FAILING : NODE_IMAGE_OTHER;
}

// Items were each put in as their parent's first child: the last one asked shows first.
void InsertedFirst(std::vector<NodeTreeItem>& items)
{
    std::reverse(items.begin(), items.end());
}

// The 537HL unit items of a reply; none without a good one.
std::vector<NodeTreeItem> UnitItems(const MaybeReply& reply)
{
    std::vector<NodeTreeItem> items;
    if (!reply || reply->code != RSP_DATA) return items;
    const auto& d = reply->data;
    for (int u = 1; u <= HL_UNITS; ++u) {
        const std::size_t bitsAt = u <= 8 ? HL_BITS_LOW : HL_BITS_HIGH;
        const int bit = u <= 8 ? u - 1 : u - 9;
        if (bitsAt >= d.size() || !(d[bitsAt] >> bit & 1)) continue;
        const std::size_t stateAt = HL_BITS_HIGH + static_cast<std::size_t>(u);
        if (stateAt >= d.size()) continue;   // present, but its state never came
        items.push_back({Format("537HL(%02d)", u), UnitImage(d[stateAt]), {}});
    }
    InsertedFirst(items);
    return items;
}

std::string SubNodeText(const Mcu318Bounds& b, int i, std::uint8_t readerType)
{
    if (i <= b.lastDigitalIo) return Format("RCU_DIO(%03d)", i);
    if (i <= b.lastAnalogIn) return Format("RCU_AI(%03d)", i);
    if (i <= b.lastAnalogOut) return Format("RCU_AO(%03d)", i);
    switch (readerType) {
    case 1: return Format("537E(%03d)", i);
    case 2: return Format("316(%03d)", i);
    case 3: return Format("316N(%03d)", i);
    default: return Format("?[%03d)", i);
    }
}

std::vector<NodeTreeItem> SubNodeItems(const Mcu318Replies& r, std::uint8_t readerType)
{
    std::vector<NodeTreeItem> items;
    const auto bounds = BoundsFrom(r.config);
    if (!bounds) return items;
    const SubNodeStates states = StatesFrom(r.status);
    const std::vector<int> asked = HlSubNodes(*bounds, states, readerType);
    for (int i = 1; i <= bounds->Last(); ++i) {
        NodeTreeItem item{SubNodeText(*bounds, i, readerType), SubNodeImage(states[static_cast<std::size_t>(i)]), {}};
        if (std::find(asked.begin(), asked.end(), i) != asked.end()) {
            const auto hl = r.hlUnits.find(i);
            if (hl != r.hlUnits.end()) item.children = UnitItems(hl->second);
        }
        items.push_back(std::move(item));
    }
    InsertedFirst(items);
    return items;
}

std::string NodeText(const NodeOnlineSnapshot& snap, const std::vector<std::string>& names, int n)
{
    switch (snap.networkForm) {
    case NET_FORM_318E: return Format("%s(%02d)", NameLine(names, 0).c_str(), n);
    case NET_FORM_5XX_6XXE: {
        const std::int32_t type = snap.nodeType[static_cast<std::size_t>(n)];
        const std::string model = type >= 0 && type <= MAX_CONTROLLER_TYPE
            ? NameLine(names, CONTROLLER_NAME_HEADER_LINES + static_cast<std::size_t>(type))
            : std::string("---");
        return Format("%s(%03d)", model.c_str(), n);
    }
    case NET_FORM_2: return Format("316(%02d)", n);
    case NET_FORM_3: return Format("316N(%02d)", n);
    default: return Format("---(%03d)", n);
    }
}

} // namespace

NodeOnlineSnapshot NodeOnlineSnapshot::From(const ShareBlock& share)
{
    NodeOnlineSnapshot snap;
    snap.networkForm = ShareLoad(share.networkForm);
    for (std::size_t n = 0; n < NODE_ONLINE_NODES; ++n) {
        snap.polled[n] = ShareLoad(share.pollNode[n]) != 0;
        snap.failCount[n] = ShareLoad(share.failCount[n]);
        snap.nodeType[n] = ShareLoad(share.nodeType[n]);
        snap.readerType[n] = ShareLoad(share.readerType[n]);
    }
    return snap;
}

std::vector<int> NodeOnlineSnapshot::PolledNodes() const
{
    std::vector<int> nodes;
    for (int n = 0; n < NODE_ONLINE_NODES; ++n)
        if (polled[static_cast<std::size_t>(n)]) nodes.push_back(n);
    return nodes;
}

int Mcu318Bounds::LastRcu() const
{
    return std::max({lastDigitalIo, lastAnalogIn, lastAnalogOut});
}

int Mcu318Bounds::Last() const
{
    return std::max(LastRcu(), lastReader);
}

std::optional<Mcu318Bounds> BoundsFrom(const MaybeReply& config)
{
    if (!config || config->data.size() < CONFIG_BYTES_USED) return std::nullopt;
    const auto& d = config->data;
    return Mcu318Bounds{d[2], d[4], d[5], d[6]};
}

SubNodeStates StatesFrom(const std::array<MaybeReply, 2>& status)
{
    SubNodeStates states;
    for (std::size_t block = 0; block < status.size(); ++block) {
        const MaybeReply& r = status[block];
        if (!r || r->data.size() < STATUS_BLOCK) continue;
        for (std::size_t i = 0; i < STATUS_BLOCK; ++i) states[block * STATUS_BLOCK + i] = r->data[i];
    }
    return states;
}

std::vector<int> HlSubNodes(const Mcu318Bounds& bounds, const SubNodeStates& states, std::uint8_t readerType)
{
    std::vector<int> nodes;
    if (readerType != READER_537E) return nodes;
    for (int i = bounds.LastRcu() + 1; i <= bounds.lastReader; ++i)
        if (states[static_cast<std::size_t>(i)] == std::optional<std::uint8_t>(0)) nodes.push_back(i);
    return nodes;
}

bool AsksHlUnits(const NodeOnlineSnapshot& snap, int n)
{
    const auto at = static_cast<std::size_t>(n);
    const std::int32_t type = snap.nodeType[at];
    return snap.networkForm == NET_FORM_5XX_6XXE && ((type >= 0 && type < 5) || type == 13) && snap.failCount[at] == 0;
}

NodeTreeItem BuildNodeTree(const NodeOnlineSnapshot& snap, const std::vector<std::string>& names,
                           const NodeOnlineReplies& replies, const std::string& rootText)
{
    NodeTreeItem root{rootText, NODE_IMAGE_ROOT, {}};
    for (int n : snap.PolledNodes()) {
        const auto at = static_cast<std::size_t>(n);
        NodeTreeItem item{NodeText(snap, names, n), snap.failCount[at] == 0 ? NODE_IMAGE_ONLINE : NODE_IMAGE_FAILING, {}};
        if (snap.networkForm == NET_FORM_318E && snap.failCount[at] == 0) {
            if (const auto r = replies.mcu.find(n); r != replies.mcu.end())
                item.children = SubNodeItems(r->second, snap.readerType[at]);
        } else if (AsksHlUnits(snap, n)) {
            if (const auto r = replies.hlUnits.find(n); r != replies.hlUnits.end()) item.children = UnitItems(r->second);
        }
        root.children.push_back(std::move(item));
    }
    InsertedFirst(root.children);
    return root;
}
