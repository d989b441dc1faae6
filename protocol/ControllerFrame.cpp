/*
 * Builds and verifies the frames exchanged with controller nodes, holding no state. Encoding and
 * checking both take XOR and SUM from ComputeChecksums, so the two directions cannot drift apart.
 * The exact and prefix checks share one routine and differ only in whether surplus bytes are an
 * error.
 */
#include "protocol/ControllerFrame.h"

#include <cstring>

FrameChecksums ComputeChecksums(const std::uint8_t* body, std::size_t n)
{
    std::uint8_t x = 0xFF;
    std::uint8_t s = 0;
    for (std::size_t i = 0; i < n; ++i) {
        x ^= body[i];
        s = static_cast<std::uint8_t>(s + body[i]);
    }
    // For the body 01 25, XOR is 0xFF ^ 0x01 ^ 0x25 = 0xDB, and SUM is 0x26 + 0xDB = 0x101, kept
    // as 0x01.
    return {x, static_cast<std::uint8_t>(s + x)};
}

std::size_t EncodeFrame(const std::uint8_t* body, std::size_t n, std::uint8_t* out, std::size_t outSize,
                        bool trailer)
{
    const std::size_t total = n + FRAME_OVERHEAD + (trailer ? 1 : 0);
    if (n > FRAME_MAX_BODY || out == nullptr || outSize < total) return 0;
    // Computed before the move, which may overwrite body when the two buffers overlap.
    const FrameChecksums c = ComputeChecksums(body, n);
    // memmove: callers may frame a body that already sits at out + 2.
    if (n) std::memmove(out + 2, body, n);
    out[0] = FRAME_START;
    out[1] = static_cast<std::uint8_t>(n + 2);
    out[n + 2] = c.xorByte;
    out[n + 3] = c.sum;
    if (trailer) out[n + 4] = FRAME_TRAILER;
    return total;
}

namespace {

FrameCheck Check(const std::uint8_t* frame, std::size_t count, bool exact)
{
    if (count < 1 || frame[0] != FRAME_START) return FrameCheck::NoStart;
    if (count < 2) return FrameCheck::Short;
    const std::size_t len = frame[1];
    if (len < 2) return FrameCheck::BadLength;
    if (count < len + 2) return FrameCheck::Short;
    if (exact && count > len + 2) return FrameCheck::Long;
    // From here len + 2 bytes are known to be present, so frame[len] and frame[len + 1] are in
    // range; LEN 2 means an empty body.
    const FrameChecksums c = ComputeChecksums(frame + 2, len - 2);
    if (frame[len] != c.xorByte) return FrameCheck::BadXor;
    if (frame[len + 1] != c.sum) return FrameCheck::BadSum;
    return FrameCheck::Good;
}

} // namespace

FrameCheck CheckFrameExact(const std::uint8_t* frame, std::size_t count)
{
    return Check(frame, count, true);
}

FrameCheck CheckFramePrefix(const std::uint8_t* frame, std::size_t count)
{
    return Check(frame, count, false);
}
