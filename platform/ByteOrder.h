#pragma once
// 16- and 32-bit fields over bytes, in either order: the controllers' frames and records are
// big-endian, the files and messages of Windows origin (bitmaps, plans, window placements and
// messages) little-endian. Header-only and free of the rest of the system, so every folder can
// use it. The caller sees to it that the bytes are there.

#include <array>
#include <cstdint>

namespace platform {

constexpr std::uint16_t GetLe16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

constexpr std::uint32_t GetLe32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

constexpr std::uint16_t GetBe16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}

constexpr std::uint32_t GetBe32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | static_cast<std::uint32_t>(p[3]);
}

constexpr void PutLe16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

constexpr void PutLe32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

constexpr void PutBe16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = static_cast<std::uint8_t>(v >> 8);
    p[1] = static_cast<std::uint8_t>(v);
}

constexpr void PutBe32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * (3 - i)));
}

// The two bytes of `v`, high byte first: a command's 16-bit argument.
constexpr std::array<std::uint8_t, 2> Be16Bytes(std::uint16_t v)
{
    std::array<std::uint8_t, 2> b{};
    PutBe16(b.data(), v);
    return b;
}

// Appended to a growing byte buffer (anything with push_back of a byte).
template <class Bytes>
constexpr void AppendLe32(Bytes& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

template <class Bytes>
constexpr void AppendBe16(Bytes& out, std::uint16_t v)
{
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

template <class Bytes>
constexpr void AppendBe32(Bytes& out, std::uint32_t v)
{
    AppendBe16(out, static_cast<std::uint16_t>(v >> 16));
    AppendBe16(out, static_cast<std::uint16_t>(v));
}

} // namespace platform
