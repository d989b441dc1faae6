#include "server/settings/NetworkPlan.h"

#include "platform/AtomicFile.h"
#include "platform/ByteOrder.h"
#include "protocol/NetworkForm.h"

#include <algorithm>
#include <cstring>
#include <fstream>

namespace {

// Each offset is the end of the field before: 4, then 4 + 4 x 256 = 1028, then 1028 + 256 = 1284.
constexpr std::size_t OFF_POLL = 4;
constexpr std::size_t OFF_READER = OFF_POLL + 4 * SHARE_NODES;
constexpr std::size_t OFF_SUB = OFF_READER + SHARE_NODES;

} // namespace

NetworkPlan NetworkPlan::FromShare(const ShareBlock& share)
{
    NetworkPlan p;
    p.networkForm = ShareLoad(share.networkForm);
    ShareCopyOut<std::int32_t>(share.pollNode, p.pollNode);
    ShareCopyOut<std::uint8_t>(share.readerType, p.readerType);
    ShareCopyOut<std::uint8_t>(SubNodeBytes(share), p.subNode);
    return p;
}

void NetworkPlan::ApplyTo(ShareBlock& share) const
{
    ShareStore(share.networkForm, networkForm);
    ShareCopyIn<std::int32_t>(pollNode, share.pollNode);
    ShareCopyIn<std::uint8_t>(readerType, share.readerType);
    ShareCopyIn<std::uint8_t>(subNode, SubNodeBytes(share));
}

std::string NetworkPlan::Bytes() const
{
    std::string b(NETWORK_PLAN_SIZE, '\0');
    auto* out = reinterpret_cast<std::uint8_t*>(b.data());
    platform::PutLe32(out, static_cast<std::uint32_t>(networkForm));
    for (std::size_t n = 0; n < SHARE_NODES; ++n)
        platform::PutLe32(out + OFF_POLL + 4 * n, static_cast<std::uint32_t>(pollNode[n]));
    std::memcpy(b.data() + OFF_READER, readerType.data(), readerType.size());
    std::memcpy(b.data() + OFF_SUB, subNode.data(), subNode.size());
    return b;
}

std::optional<NetworkPlan> NetworkPlan::Parse(std::string_view bytes)
{
    if (bytes.size() < NETWORK_PLAN_SIZE) return std::nullopt;
    NetworkPlan p;
    const auto* in = reinterpret_cast<const std::uint8_t*>(bytes.data());
    p.networkForm = static_cast<std::int32_t>(platform::GetLe32(in));
    if (p.networkForm < NET_FORM_318E || p.networkForm > NET_FORM_3) return std::nullopt;
    for (std::size_t n = 0; n < SHARE_NODES; ++n)
        p.pollNode[n] = static_cast<std::int32_t>(platform::GetLe32(in + OFF_POLL + 4 * n));
    std::memcpy(p.readerType.data(), bytes.data() + OFF_READER, p.readerType.size());
    std::memcpy(p.subNode.data(), bytes.data() + OFF_SUB, p.subNode.size());
    return p;
}

std::optional<NetworkPlan> ReadNetworkPlanFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    // Only the plan's bytes are read, however long the file is.
    std::string bytes(NETWORK_PLAN_SIZE, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Cut to what was really read. A 1000-byte file would otherwise reach Parse padded with zeros
    // to full length and pass the size check.
    bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    return NetworkPlan::Parse(bytes);
}

bool WriteNetworkPlanFile(const std::filesystem::path& path, const NetworkPlan& plan)
{
    return platform::ReplaceFileAtomically(path, plan.Bytes(), NETWORK_PLAN_MODE);
}
