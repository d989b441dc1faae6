// The parameter sheet and its write-back through the real engine on a pty to the simulated
// door controller, on the line (network form 1) or behind a simulated 318 (form 0): read, every
// page shown, edits, the write-back, and the controller holding the edits under its new number.

#include "platform/Profile.h"
#include "protocol/NetworkForm.h"
#include "server/engine/CMcuSio.h"
#include "server/tools/door/RdbWriteBack.h"
#include "tests/support/FakeClock.h"
#include "tests/support/RecordingDialogHost.h"
#include "sim/SimDoorController.h"
#include "sim/SimLine.h"
#include "sim/SimNetworkController.h"
#include "tests/support/TestEnv.h"
#include "tests/support/SioRequestLink.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// The parameter is the network form, which decides both how the simulated line is built and how
// the sheet addresses the controller.
class RdbOnSimulator : public ::testing::TestWithParam<std::int32_t> {};

TEST_P(RdbOnSimulator, ReadShowEveryPageEditAndWriteBack)
{
    testsupport::TestEnv env;
    SimLine sim;
    auto node = std::make_shared<SimDoorController>(5);
    // The reference lets the checks below read the controller the same way whether it hangs on the
    // line or behind the 318.
    SimDoorController& door = *node;
    SimDoorController::Groups groups;
    groups.codes[1] = 0x2A;             // linkage code 1: 42
    groups.doorBlock = {3, 4, 19, 20, 0xC0, 0x80, 0, 0};
    groups.parking = {0x00, 0x64, 0x00, 0x0A, 3, 4};
    door.SetGroups(groups);
    const bool behind318 = GetParam() == NET_FORM_318E;
    auto net = std::make_shared<SimNetworkController>(9);
    if (behind318) {
        // Only the 318 is attached to the line here, so the door controller can be reached by
        // relaying and in no other way.
        net->AttachSubNode(node);
        sim.Attach(net);
    } else {
        sim.Attach(node);
    }
    sim.Start();
    const auto sio = StartSioOnLine(env, sim.SlavePath(), GetParam());
    ASSERT_TRUE(sio);
    ShareBlock& share = *sio->Share();
    // All the flags start at 1, so a cleared one below can only come from the write-back.
    for (auto& p : share.pollNode) p = 1;
    SioLink link(*sio);
    RecordingDialogHost host;
    AppStrings strings;
    {
        CRdbShell sheet(link, host, [&share] { return share.networkForm; }, strings);
        sheet.OnInitDialog();
        sheet.nol.Controls().SetNumber(rdbnol::IDC_NODE, 5);
        sheet.nol.OnRead();
        ASSERT_EQ(sheet.PageCount(), 8u);
        // The read has already made page 1 active, so the loop starts at 2. Each step leaves one
        // page and reads the next.
        for (std::size_t i = 2; i < sheet.PageCount(); ++i) ASSERT_TRUE(sheet.SetActivePage(i)) << i;
        EXPECT_TRUE(sheet.Block().helpLoaded && sheet.Block().relayLoaded && sheet.Block().dailyLoaded &&
                    sheet.Block().diLoaded && sheet.Block().parkingLoaded);
        EXPECT_EQ(sheet.help.linkCodes[0], 42u);
        EXPECT_EQ(sheet.parking.totalSpaces, 100u);
        // The edits go from the last page back to the first: an edit counts only when its page is
        // left, so each SetActivePage below stores the one just made. OnWrite stores the last, the
        // new number.
        sheet.parking.Controls().SetNumber(rdbpage::IDC_INSIDE, 11);
        ASSERT_TRUE(sheet.SetActivePage(3));
        sheet.help.Controls().SetNumber(rdbpage::IDC_HELP_CODE_FIRST, 1234);
        ASSERT_TRUE(sheet.SetActivePage(2));
        sheet.door.Controls().SetNumber(rdbpage::IDC_W2_DOOR, 9);
        ASSERT_TRUE(sheet.SetActivePage(1));
        sheet.reader.Controls().SetNumber(rdbpage::IDC_NEW_NODE, 7);
        ASSERT_TRUE(sheet.OnWrite());
        platform::FakeClock clock({2024, 3, 5, 14, 30, 15, 0, 3});
        // The write-back takes its values from the sheet, so it has to run after OnWrite has
        // accepted them and while the sheet still exists.
        RdbWriteBack writeBack(sheet, clock, env.DataDir().string(), {}, share.pollNode);
        ASSERT_TRUE(writeBack.Due());
        EXPECT_TRUE(writeBack.Run());
    }
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(door.Number(), 7);
    // On the line the old number 5 is no longer polled once the controller has become 7.
    EXPECT_EQ(share.pollNode[5], behind318 ? 1 : 0);   // behind a 318 the polled node is the 318
    // Seconds, minutes and hours come first, and the year is sent as two digits: 2024 gives 24.
    EXPECT_EQ(door.Clock(), (std::array<std::uint8_t, 7>{15, 30, 14, 3, 5, 3, 24}));
    const auto g = door.StoredGroups();
    EXPECT_EQ(g.codes[8], 0x04);
    // 0x04D2 = 1234, the help code typed above; bytes 0 to 7 hold the linkage codes.
    EXPECT_EQ(g.codes[9], 0xD2);
    EXPECT_EQ(g.parking, (std::array<std::uint8_t, 6>{0x00, 0x64, 0x00, 0x0B, 3, 4}));
    // Only the second door number changed, from 4 to 9; the bytes the page does not edit went back
    // unchanged.
    EXPECT_EQ(g.doorBlock, (std::array<std::uint8_t, 8>{3, 9, 19, 20, 0xC0, 0x80, 0, 0}));
    const auto params = door.ParameterBlock();
    EXPECT_EQ(params[0], 7);
    EXPECT_EQ(params[21], SimDoorController::DefaultParameterBlock(5)[21]);   // firmware kept
    sio->Stop();
    sio->CloseLink();
    sim.Stop();
    if (behind318) {
        // This shows that the traffic really passed through the 318.
        EXPECT_GT(net->Relays(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, RdbOnSimulator, ::testing::Values(NET_FORM_5XX_6XXE, NET_FORM_318E),
                         [](const auto& info) { return info.param == NET_FORM_318E ? "Behind318" : "OnTheLine"; });

} // namespace
