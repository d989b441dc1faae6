#pragma once
// NetworkPlan: the ".lan" file, the image of the four plan fields of the ShareBlock in this
// order, no header, integers little-endian: the network form (4 bytes), the poll flags (256 x
// 4), the reader kinds behind each network controller (256 x 1) and the sub-node table (256 x
// 256). Controller types and TCP/IP fields are not part of it. Other programs read these
// files, so a plan is written world-readable, whole or not at all.
//
// A file is checked whole before anything changes: at least 66820 bytes (the first 66820 are
// the plan, the rest is ignored) and a form of 0 to 3. A shorter file would leave a mix of two
// plans in the block, and the engine and the tools branch on the form.

#include "server/engine/ShareBlock.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

inline constexpr std::size_t NETWORK_PLAN_SIZE = 4 + 4 * SHARE_NODES + SHARE_NODES + SHARE_NODES * SHARE_SUB_NODES;
static_assert(NETWORK_PLAN_SIZE == 66820);
inline constexpr unsigned NETWORK_PLAN_MODE = 0644;

struct NetworkPlan {
    std::int32_t networkForm = 0;
    std::array<std::int32_t, SHARE_NODES> pollNode{};
    std::array<std::uint8_t, SHARE_NODES> readerType{};
    std::array<std::uint8_t, SHARE_NODES * SHARE_SUB_NODES> subNode{};

    static NetworkPlan FromShare(const ShareBlock& share);
    // The four fields into the block; nothing else of it changes.
    void ApplyTo(ShareBlock& share) const;

    // The file's 66820 bytes.
    std::string Bytes() const;
    // A checked image; nullopt when shorter than 66820 bytes or of a form outside 0..3.
    static std::optional<NetworkPlan> Parse(std::string_view bytes);
};

// The checked plan of a file (its first 66820 bytes); nullopt when it cannot be read or is
// refused by Parse.
std::optional<NetworkPlan> ReadNetworkPlanFile(const std::filesystem::path& path);
// Replaces `path` with the plan (a temporary file renamed over it, mode 0644). True on success;
// on failure the old file is as it was.
bool WriteNetworkPlanFile(const std::filesystem::path& path, const NetworkPlan& plan);
