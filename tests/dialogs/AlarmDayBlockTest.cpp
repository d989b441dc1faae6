// The timed-output day block on the wire.

#include "server/dialogs/AlarmDayBlock.h"

#include "tests/support/Hex.h"

#include <gtest/gtest.h>

TEST(AlarmDayBlock, WireBytesBothWays)
{
    AlarmDayBlock b;
    b.triggerTime[0] = 12 * 60 + 30;   // 750
    b.triggerTime[11] = 1439;
    b.duration[0] = 250;
    b.duration[11] = 5;
    b.outputSelection[0] = 0x9F;
    const auto wire = b.Wire();
    EXPECT_EQ(testsupport::ToHex(wire.data(), wire.size()),
              "02 EE 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 05 9F "
              "FA 00 00 00 00 00 00 00 00 00 00 05 "
              "9F 00 00 00 00 00 00 00 00 00 00 00");
    EXPECT_EQ(AlarmDayBlock::FromWire(wire), b);
    EXPECT_EQ(AlarmDayNames[0], "SUN");
    EXPECT_EQ(AlarmDayNames[6], "SAT");
}
