#pragma once
// What the network-controller tools' tests share: replies in the scripted link's layout, a
// sleeper that records its waits, and hex of repeated bytes.

#include "server/road/LinkSleeper.h"
#include "tests/support/Hex.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace mcutest {

// "[LEN] DID code data" for data given as hex; LEN counts XOR and SUM.
inline std::string Reply(std::uint8_t node, std::uint8_t code, const std::string& dataHex = {})
{
    const auto data = testsupport::FromHex(dataHex);
    std::vector<std::uint8_t> r = {static_cast<std::uint8_t>(data.size() + 4), node, code};
    r.insert(r.end(), data.begin(), data.end());
    return testsupport::ToHex(r);
}

inline std::string Ack(std::uint8_t node) { return Reply(node, 0x01); }

inline std::string Hex(const std::vector<std::uint8_t>& v) { return testsupport::ToHex(v); }

inline std::string Repeat(std::uint8_t b, std::size_t n) { return Hex(std::vector<std::uint8_t>(n, b)); }

inline std::string Byte(unsigned b)
{
    char s[4];
    std::snprintf(s, sizeof s, "%02X", b & 0xFF);
    return s;
}

class RecordingSleeper final : public LinkSleeper {
public:
    void Sleep(std::chrono::milliseconds d) override { waits.push_back(static_cast<int>(d.count())); }
    std::vector<int> waits;
};

} // namespace mcutest
