#pragma once
// Text conversion at the boundary: stored files and frames hold CP950 (Traditional Chinese
// Big5) bytes, the GUI and our code use UTF-8.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Bytes that cannot be converted become '?'.
std::string Cp950ToUtf8(std::string_view cp950);
std::string Utf8ToCp950(std::string_view utf8);
// The CP950 bytes of `utf8`; nullopt when it holds a character CP950 lacks (or is not UTF-8).
std::optional<std::string> Utf8ToCp950Strict(std::string_view utf8);

// The longest prefix of `cp950` of at most maxBytes bytes that does not split a
// double-byte character.
std::size_t Cp950FitLength(std::string_view cp950, std::size_t maxBytes);

} // namespace platform
