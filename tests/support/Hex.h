#pragma once
// Hex in, hex out: FromHex("7E 04 01 25 DB 01 00"), ToHex(bytes) == "7E 04 01 25 DB 01 00".

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

std::vector<std::uint8_t> FromHex(std::string_view hex);
std::string ToHex(const std::uint8_t* data, std::size_t n);
inline std::string ToHex(const std::vector<std::uint8_t>& v) { return ToHex(v.data(), v.size()); }

} // namespace testsupport
