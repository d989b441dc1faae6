#include "server/tools/network/McuNodeConfig.h"

namespace {

std::uint8_t Nibbles(std::uint8_t high, std::uint8_t low)
{
    return static_cast<std::uint8_t>(((high - 1) & 0x0F) << 4 | ((low - 1) & 0x0F));
}

} // namespace

McuNodeConfig McuNodeConfig::FromWire(std::span<const std::uint8_t, MCU_NODE_CONFIG_SIZE> w)
{
    McuNodeConfig c;
    c.nodeId = w[0];
    c.type = w[1];
    c.lastDigitalIo = w[2];
    c.lastAnalogIn = w[4];
    c.lastAnalogOut = w[5];
    c.lastReader = w[6];
    c.analogInPoints = static_cast<std::uint8_t>((w[13] >> 4) + 1);
    c.hiddenNibble = static_cast<std::uint8_t>((w[13] & 0x0F) + 1);
    c.digitalIoPoints = static_cast<std::uint8_t>((w[14] >> 4) + 1);
    c.analogOutPoints = static_cast<std::uint8_t>((w[14] & 0x0F) + 1);
    return c;
}

std::array<std::uint8_t, MCU_NODE_CONFIG_SIZE> McuNodeConfig::Wire() const
{
    std::array<std::uint8_t, MCU_NODE_CONFIG_SIZE> w{};
    w[0] = nodeId;
    w[1] = type;
    w[2] = lastDigitalIo;
    w[4] = lastAnalogIn;
    w[5] = lastAnalogOut;
    w[6] = lastReader;
    w[13] = Nibbles(analogInPoints, hiddenNibble);
    w[14] = Nibbles(digitalIoPoints, analogOutPoints);
    return w;
}
