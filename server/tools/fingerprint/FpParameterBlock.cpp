#include "server/tools/fingerprint/FpParameterBlock.h"

#include "platform/ByteOrder.h"

#include <cstdlib>

bool FpParameterBlock::FromReply(const ToolReply& r, FpParameterBlock& out)
{
    if (!r.Good(RSP_DATA, FP_REPLY_LAST)) return false;
    FpParameterBlock b;
    b.kind = r.At(4);
    b.node = r.At(5);
    b.door = r.At(6);
    b.flags1 = r.At(7);
    b.flags2 = r.At(8);
    b.doorOpen = r.Be16(9);
    b.alarmOutput = r.Be16(11);
    b.armingDelay = r.Be16(13);
    b.alarmDelay = r.Be16(15);
    b.doorOpenTimeout = r.Be16(17);
    b.armingPassword = r.Be16(19);
    b.editPassword = r.Be32(21);
    b.templateCapacity = r.Be16(25);
    b.version = r.At(27);
    if (b.version >= FP_FLAGS3_VERSION) {
        if (!r.Reaches(FP_REPLY_LAST_FLAGS3)) return false;
        b.flags3 = r.At(30);
    }
    out = b;
    return true;
}

std::vector<std::uint8_t> FpParameterBlock::WriteData(std::uint8_t newNode) const
{
    std::vector<std::uint8_t> d{newNode, kind, door, flags1, flags2};
    platform::AppendBe16(d, doorOpen);
    platform::AppendBe16(d, alarmOutput);
    platform::AppendBe16(d, armingDelay);
    platform::AppendBe16(d, alarmDelay);
    platform::AppendBe16(d, doorOpenTimeout);
    platform::AppendBe16(d, armingPassword);
    platform::AppendBe16(d, static_cast<std::uint16_t>(editPassword >> 16));
    platform::AppendBe16(d, static_cast<std::uint16_t>(editPassword));
    platform::AppendBe16(d, templateCapacity);
    if (version >= FP_FLAGS3_VERSION) d.push_back(flags3);
    return d;
}

std::uint16_t EncodeDoorOpen(int edit)
{
    if (edit <= 600) return static_cast<std::uint16_t>(edit * 100);
    return static_cast<std::uint16_t>((edit - 600) * 10);
}

int DecodeDoorOpen(std::uint16_t wire)
{
    if (wire % 100 == 0 && wire <= 60000) return wire / 100;
    if (wire % 10 == 0 && wire <= 3990) return 600 + wire / 10;
    int best = 0;
    int bestWire = 0;
    for (int edit = 0; edit <= 999; ++edit) {
        const int w = EncodeDoorOpen(edit);
        const int d = std::abs(w - wire), bestD = std::abs(bestWire - wire);
        if (d < bestD || (d == bestD && w > bestWire)) {
            best = edit;
            bestWire = w;
        }
    }
    return best;
}
