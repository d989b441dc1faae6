/*
 * Turns a reply body into line bytes with a fault applied in two stages. Changes to the code or
 * data come before encoding, so the checksums fit the altered body; checksum damage and the extra
 * byte come after it. Whether a fault concerns a request is a separate test on the request body.
 */
#include "sim/SimReplyFrame.h"

#include "protocol/CommandCodes.h"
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

bool SimFaultApplies(const SimFault& fault, const unsigned char* body, unsigned long n)
{
    if (fault.kind == SimFaultKind::None || n < 2) return false;
    // A negative command matches any request code.
    if (fault.command >= 0 && body[1] != fault.command) return false;
    // With from = 5, body[3] = 4 is still answered and 5 is not.
    if (fault.kind == SimFaultKind::SilentFromPoint)
        return (body[1] == CMD_MCU_READ_IO_POINT || body[1] == CMD_MCU_WRITE_IO_POINT) && n >= 4 && body[2] == 1 &&
               body[3] >= fault.from;
    return true;
}

std::vector<std::uint8_t> BuildReplyFrame(const std::vector<std::uint8_t>& body, SimFaultKind kind,
                                          std::size_t codeAt)
{
    if (kind == SimFaultKind::Silence || kind == SimFaultKind::SilentFromPoint || body.size() > FRAME_MAX_BODY)
        return {};
    std::vector<std::uint8_t> b = body;
    if (kind == SimFaultKind::WrongCode && codeAt < b.size()) b[codeAt] = SimWrongCode(b[codeAt]);
    // Everything after the code is cut, so AckWithData leaves the code and a single zero byte.
    if ((kind == SimFaultKind::ErrorReply || kind == SimFaultKind::AckWithData) && codeAt < b.size()) {
        b.resize(codeAt + 1);
        b[codeAt] = kind == SimFaultKind::ErrorReply ? RSP_ERROR : RSP_ACK;
        if (kind == SimFaultKind::AckWithData) b.push_back(0x00);
    }
    // Takes the last data byte, but not the code itself.
    if (kind == SimFaultKind::ShortData && b.size() > codeAt + 1) b.pop_back();

    std::vector<std::uint8_t> frame(b.size() + FRAME_OVERHEAD + 1);
    const std::size_t n = EncodeFrame(b.data(), b.size(), frame.data(), frame.size(), false);
    frame.resize(n);
    // Must leave here on 0, since n - 2 would wrap around.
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
