#pragma once
// The connection view's tree, built from what it was given and nothing else: the node-table
// fields copied once from the ShareBlock, the lines of ControllerName.txt and the replies the
// requests brought. No widgets, no requests: CNodeOnline asks, this decides what to ask next
// (Bounds, StatesFrom, HlSubNodes, AsksHlUnits) and what the answers show (BuildNodeTree).
//
// Every level lists its items highest node first (each item went in as its parent's first
// child). A 318 (form 0) gets children only when its configuration reply delivered data
// bytes 0..6; a status block short of 128 states leaves its sub-nodes unknown (question mark,
// no unit request); a 537HL unit whose state was not delivered gets no item.

#include "server/engine/ShareBlock.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

enum NodeImage : int {
    NODE_IMAGE_ROOT = 0,      // three stacked boxes
    NODE_IMAGE_ONLINE = 1,    // blue circle with a Y
    NODE_IMAGE_FAILING = 2,   // red circle with an X
    NODE_IMAGE_OTHER = 3,     // question mark
};

struct NodeTreeItem {
    std::string text;
    int image = NODE_IMAGE_OTHER;
    std::vector<NodeTreeItem> children;
};

inline constexpr int NODE_ONLINE_NODES = 256;
inline constexpr int HL_UNITS = 16;
inline constexpr std::size_t STATUS_BLOCK = 128;   // sub-node states per CMD_MCU_READ_CHANNEL_STATUS

// The node-table fields the view reads, as they were when it opened.
struct NodeOnlineSnapshot {
    std::int32_t networkForm = 1;
    std::array<bool, NODE_ONLINE_NODES> polled{};
    std::array<std::uint8_t, NODE_ONLINE_NODES> failCount{};
    std::array<std::int32_t, NODE_ONLINE_NODES> nodeType{};
    std::array<std::uint8_t, NODE_ONLINE_NODES> readerType{};

    // One copy of the block's fields; the link thread may be changing them meanwhile.
    static NodeOnlineSnapshot From(const ShareBlock& share);
    std::vector<int> PolledNodes() const;
};

// A reply as the requests got it: its code and the data bytes it delivered (after the code).
struct NodeReply {
    std::uint8_t code = 0;
    std::vector<std::uint8_t> data;
};
using MaybeReply = std::optional<NodeReply>;   // nullopt: no reply came

// The last node numbers of a 318's configuration.
struct Mcu318Bounds {
    int lastDigitalIo = 0;   // D
    int lastAnalogIn = 0;    // A
    int lastAnalogOut = 0;   // O
    int lastReader = 0;      // R
    int LastRcu() const;     // the largest of D, A and O
    int Last() const;        // N: the largest of all four
};

// Sub-node states 0..255; nullopt where no full status block delivered them.
using SubNodeStates = std::array<std::optional<std::uint8_t>, NODE_ONLINE_NODES>;

// What one 318 answered.
struct Mcu318Replies {
    MaybeReply config;
    std::array<MaybeReply, 2> status;   // sub-nodes 0..127, 128..255
    std::map<int, MaybeReply> hlUnits;  // by sub-node
};

struct NodeOnlineReplies {
    std::map<int, Mcu318Replies> mcu;      // form 0, by node
    std::map<int, MaybeReply> hlUnits;     // other forms, by node
};

// The configuration's bounds: only when data bytes 0..6 came (the code is not examined).
std::optional<Mcu318Bounds> BoundsFrom(const MaybeReply& config);
// The states of both blocks; a block that did not bring all 128 states is not taken.
SubNodeStates StatesFrom(const std::array<MaybeReply, 2>& status);
// The sub-nodes asked for 537HL units: on line (state 0), behind a 537E 318 (reader kind 1),
// named as reader controllers (lastRcu < i <= R).
std::vector<int> HlSubNodes(const Mcu318Bounds& bounds, const SubNodeStates& states, std::uint8_t readerType);
// Outside form 0: whether node n is asked for its 537HL units (form 1, type 0..4 or 13, not
// failing).
bool AsksHlUnits(const NodeOnlineSnapshot& snap, int n);

// The whole tree under a root item of `rootText`. `names` are the lines of ControllerName.txt
// as read (UTF-8); a missing line takes its default text.
NodeTreeItem BuildNodeTree(const NodeOnlineSnapshot& snap, const std::vector<std::string>& names,
                           const NodeOnlineReplies& replies, const std::string& rootText);
