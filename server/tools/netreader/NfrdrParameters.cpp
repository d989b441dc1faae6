#include "server/tools/netreader/NfrdrParameters.h"

#include "protocol/ControllerRequest.h"

namespace {
constexpr std::size_t DATA = 3;   // direct position of the first data byte
constexpr std::size_t PASSWORD_AT = 30;
constexpr std::size_t OFFSET_AT = 15;
constexpr std::size_t FIRST_TIME_AT = 5;

// The reply's own LEN (relayed: the inner reply's) covers `dataBytes` data bytes, and the
// frame that came holds them.
bool Holds(const ToolReply& r, std::size_t dataBytes)
{
    return r.Came() && r.At(0) >= dataBytes + 4 && r.Reaches(DATA + dataBytes - 1);
}
} // namespace

std::optional<NfrdrParameters> DecodeNfrdrParameters(const ToolReply& r)
{
    if (!Holds(r, NFRDR_PARAMETER_BYTES) || r.At(DATA + 2) != NFRDR_KIND) return std::nullopt;
    NfrdrParameters p;
    p.node = r.At(DATA + 1);
    p.door = r.At(DATA + 3);
    p.options = r.At(DATA + 4);
    for (std::size_t t = 0; t < NFRDR_TIMES; ++t) p.times[t] = r.Be16(DATA + FIRST_TIME_AT + 2 * t);
    p.cardOffset = r.Be16(DATA + OFFSET_AT);
    // Five nibbles from the high one of byte 30 on; the sixth is not read.
    for (std::size_t k = 0; k < 5; ++k) {
        const unsigned b = r.At(DATA + PASSWORD_AT + k / 2);
        p.password = p.password * 10 + (k % 2 == 0 ? b >> 4 : b & 0xFu);
    }
    return p;
}

std::optional<NfrdrStatus> DecodeNfrdrStatus(const ToolReply& r)
{
    if (!Holds(r, NFRDR_STATUS_BYTES) || r.Code() != RSP_DATA) return std::nullopt;
    return NfrdrStatus{(r.At(DATA + 3) & 0x80) != 0, (r.At(DATA + 5) & 0x10) != 0, (r.At(DATA + 5) & 0x40) != 0};
}

std::array<std::uint8_t, 3> PackNfrdrPassword(std::uint32_t password)
{
    unsigned d[5];
    for (int i = 4; i >= 0; --i) {
        d[i] = password % 10;
        password /= 10;
    }
    return {static_cast<std::uint8_t>(d[0] << 4 | d[1]), static_cast<std::uint8_t>(d[2] << 4 | d[3]),
            static_cast<std::uint8_t>(d[4] << 4)};
}
