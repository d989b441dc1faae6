// CModemInfo on the modem list file.

#include "server/dialup/CModemInfo.h"
#include "server/dialup/ModemList.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

TEST(ModemInfo, FirstModelThatIsNoVirtualModem)
{
    testsupport::TestEnv env;
    // The list of the system lives beside the other stand-ins in the config folder.
    EXPECT_EQ(ModemListProfile().Path(), env.ConfigHome() / "PELOX" / "modems.ini");
    std::ofstream(ModemListProfile().Path()) << "[0000]\nModel=Microsoft IP Virtual Modem\n"
                                                "[0001]\nAttachedTo=COM2\n"
                                                "[0002]\nModel=Wavecom Fastrack M1306B\nAttachedTo=COM3\n"
                                                "[0003]\nModel=Standard 9600 bps Modem\n";
    EXPECT_EQ(CModemInfo().GetModemName(), "Wavecom Fastrack M1306B");

    const auto entries = ReadModemList(ModemListProfile());
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[1].number, 1);
    EXPECT_EQ(entries[1].attachedTo, "COM2");
}

TEST(ModemInfo, NoModem)
{
    testsupport::TestEnv env;
    EXPECT_EQ(CModemInfo().GetModemName(), "") << "no list file";
    // Only a virtual modem, and a modem at entry 0010, which is never read.
    std::ofstream(ModemListProfile().Path()) << "[0000]\nModel=IP Virtual Modem\n[0010]\nModel=Hayes Optima\n";
    EXPECT_EQ(CModemInfo().GetModemName(), "");
    // The test is case-sensitive: another spelling is a modem like any other.
    std::ofstream(ModemListProfile().Path()) << "[0004]\nModel=ip virtual modem\n";
    EXPECT_EQ(CModemInfo().GetModemName(), "ip virtual modem");
}

} // namespace
