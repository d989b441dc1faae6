#pragma once
// Reply and request hex for the tools' scripted links: the direct layout
// "[LEN] DID code data" (LEN = data + 4) and the relayed one "[LEN] [inner LEN] DID code data".

#include "tests/support/Hex.h"

#include <cstdint>
#include <string>
#include <vector>

namespace toolstest {

inline std::string Reply(std::uint8_t did, std::uint8_t code, const std::vector<std::uint8_t>& data = {},
                         bool relayed = false)
{
    std::vector<std::uint8_t> r;
    const auto len = static_cast<std::uint8_t>(data.size() + 4);
    if (relayed) r.push_back(static_cast<std::uint8_t>(len + 1));
    r.push_back(len);
    r.push_back(did);
    r.push_back(code);
    r.insert(r.end(), data.begin(), data.end());
    return testsupport::ToHex(r);
}

// "[n] DID CTL data", or relayed to DID 255.
inline std::string Request(std::uint8_t did, std::uint8_t ctl, const std::vector<std::uint8_t>& data = {},
                           bool relayed = false)
{
    std::vector<std::uint8_t> r;
    const auto n = static_cast<std::uint8_t>(data.size() + 2);
    if (relayed) {
        r = {static_cast<std::uint8_t>(n + 3), 0xFF, 0x47};
    }
    r.push_back(n);
    r.push_back(did);
    r.push_back(ctl);
    r.insert(r.end(), data.begin(), data.end());
    return testsupport::ToHex(r);
}

inline std::vector<std::uint8_t> Bytes(const std::string& hex)
{
    return testsupport::FromHex(hex);
}

} // namespace toolstest
