/*
 * Turns a node, a command and data into one request over the link and hands back the reply with
 * the form it was sent in. Send samples the network form once and passes it to Transact, which
 * builds, sends and wraps the answer, so ToolReply shifts its positions to match even if the form
 * changes meanwhile.
 */
#include "server/dialogs/ToolRequest.h"

#include "protocol/NetworkForm.h"

bool ToolReply::Reaches(std::size_t p) const
{
    if (!came_) return false;
    const std::size_t len = buf_[0];
    const std::size_t at = p + (relayed_ ? 1 : 0);
    // Testing len >= 2 first keeps the unsigned len - 2 from wrapping. With LEN 5, position 3 is
    // reached direct (3 <= 3) but not relayed (4 > 3).
    return len >= 2 && at <= len - 2 && at < buf_.size();
}

// The requester holds a reference to `share`, which must outlive it and its copies.
ToolRequester ToolRequester::ForShare(RequestLink& link, const ShareBlock& share, std::uint8_t outerDid)
{
    // The block is shared memory: read the field anew each time.
    return ToolRequester(link, [&share] { return ShareLoad(share.networkForm); }, outerDid);
}

bool ToolRequester::RelayedNow() const
{
    // An empty form source counts as direct.
    return networkForm_ && networkForm_() == NET_FORM_318E;
}

ToolReply ToolRequester::Send(std::uint8_t node, std::uint8_t cmd, std::span<const std::uint8_t> data) const
{
    return Transact(RelayedNow(), node, cmd, data);
}

ToolReply ToolRequester::SendDirect(std::uint8_t node, std::uint8_t cmd, std::span<const std::uint8_t> data) const
{
    return Transact(false, node, cmd, data);
}

std::size_t ToolRequester::Build(bool relayed, std::uint8_t node, std::uint8_t cmd, std::span<const std::uint8_t> data,
                                 std::array<std::uint8_t, REQUEST_BUFFER_SIZE>& request) const
{
    return relayed ? MakeRelayedRequest(request.data(), request.size(), outerDid_, node, cmd, data.data(), data.size())
                   : MakeRequest(request.data(), request.size(), node, cmd, data.data(), data.size());
}

void ToolRequester::KeepForCancel(int key, std::uint8_t node, std::uint8_t cmd, std::span<const std::uint8_t> data) const
{
    std::array<std::uint8_t, REQUEST_BUFFER_SIZE> request{};
    const std::size_t n = Build(RelayedNow(), node, cmd, data, request);
    // The form is fixed here, not at the cancel; a request that does not fit is not kept.
    if (n != 0) link_.KeepForCancel(key, std::span(request).first(n), n - 1);
}

ToolReply ToolRequester::Transact(bool relayed, std::uint8_t node, std::uint8_t cmd,
                                  std::span<const std::uint8_t> data) const
{
    std::array<std::uint8_t, REQUEST_BUFFER_SIZE> request{};
    std::array<std::uint8_t, REQUEST_BUFFER_SIZE> reply{};
    const std::size_t n = Build(relayed, node, cmd, data, request);
    // Nothing is sent for a request that does not fit; the empty reply reads as not come.
    if (n == 0) return {};
    const int came = link_.Transact(n - 1, request, reply);
    return ToolReply(reply, came != 0, relayed);
}
