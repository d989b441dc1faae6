/*
 * Lays out requests, direct or wrapped in CMD_RELAY, as a length byte followed by the frame body,
 * and decides whether a reply buffer holds a whole reply. The start byte and checksums are not
 * written here, and the length byte does not count itself.
 */
#include "protocol/ControllerRequest.h"

#include "protocol/CommandCodes.h"
#include "protocol/ControllerFrame.h"

#include <cstring>

std::size_t MakeRequest(std::uint8_t* out, std::size_t outSize, std::uint8_t did, std::uint8_t ctl,
                        const std::uint8_t* data, std::size_t dataLen)
{
    const std::size_t n = dataLen + 2;
    if (n > FRAME_MAX_BODY || out == nullptr || outSize < n + 1) return 0;
    out[0] = static_cast<std::uint8_t>(n);
    out[1] = did;
    out[2] = ctl;
    if (dataLen) std::memcpy(out + 3, data, dataLen);
    return n + 1;
}

std::size_t MakeRelayedRequest(std::uint8_t* out, std::size_t outSize, std::uint8_t outerDid,
                               std::uint8_t innerDid, std::uint8_t innerCtl, const std::uint8_t* data,
                               std::size_t dataLen)
{
    const std::size_t inner = dataLen + 2;
    // The 3 are outerDid, CMD_RELAY and the inner length: 4 data bytes give inner 6, n 9 and 10
    // bytes written.
    const std::size_t n = inner + 3;
    if (dataLen > RELAY_MAX_DATA || out == nullptr || outSize < n + 1) return 0;
    out[0] = static_cast<std::uint8_t>(n);
    out[1] = outerDid;
    out[2] = CMD_RELAY;
    out[3] = static_cast<std::uint8_t>(inner);
    out[4] = innerDid;
    out[5] = innerCtl;
    if (dataLen) std::memcpy(out + 6, data, dataLen);
    return n + 1;
}

bool ControllerReply::Present() const
{
    if (size_ == 0) return false;
    // A direct reply with LEN 6 needs 1 + 4 = 5 valid bytes.
    const std::size_t len = buf_[0];
    // LEN - 2 bytes follow the LEN byte: DID, code (and the relay's inner LEN).
    return len >= 4 + shift_ && size_ >= 1 + (len - 2);
}

std::size_t ControllerReply::DataLength() const
{
    if (!Present()) return 0;
    // Present() has ensured LEN is at least 4 + shift_, so this cannot wrap.
    return static_cast<std::size_t>(buf_[0]) - 4 - shift_;
}
