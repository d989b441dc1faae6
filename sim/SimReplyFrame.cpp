#include "sim/SimReplyFrame.h"

#include "protocol/ControllerFrame.h"
#include "protocol/ControllerRequest.h"
#include "sim/SimConstants.h"

std::uint8_t SimWrongCode(std::uint8_t code)
{
    switch (code) {
    case RSP_ACK: return RSP_DATA;
    case RSP_DATA: return RSP_ACK;
    case RSP_ERROR: return RSP_ACK;
    default: return RSP_ERROR;
    }
}

std::vector<std::uint8_t> BuildReplyFrame(const std::vector<std::uint8_t>& body, SimFaultKind kind,
                                          std::size_t codeAt)
{
    if (kind == SimFaultKind::Silence || body.size() > FRAME_MAX_BODY) return {};
    std::vector<std::uint8_t> b = body;
    if (kind == SimFaultKind::WrongCode && codeAt < b.size()) b[codeAt] = SimWrongCode(b[codeAt]);

    std::vector<std::uint8_t> frame(b.size() + FRAME_OVERHEAD + 1);
    const std::size_t n = EncodeFrame(b.data(), b.size(), frame.data(), frame.size(), false);
    frame.resize(n);
    if (n == 0) return frame;
    const std::size_t xorAt = n - 2, sumAt = n - 1;
    switch (kind) {
    case SimFaultKind::BadXor:
        // SUM is made to match the wrong XOR, so only a check of XOR itself finds it.
        frame[xorAt] = static_cast<std::uint8_t>(frame[xorAt] + 1);
        frame[sumAt] = static_cast<std::uint8_t>(frame[sumAt] + 1);
        break;
    case SimFaultKind::BadSum:
        frame[sumAt] = static_cast<std::uint8_t>(frame[sumAt] + 1);
        break;
    case SimFaultKind::ExtraByte:
        frame.push_back(SIM_EXTRA_BYTE);
        break;
    default:
        break;
    }
    return frame;
}
