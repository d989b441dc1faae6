// The reader tables of the network controllers: the dialog's copies, its checks, and the
// caller's copy back under the pause.

#include "server/tools/network/CMcu537.h"
#include "server/tools/network/McuReaderKindNames.h"
#include "server/dialogs/PlanFieldsWriter.h"
#include "tests/support/RecordingDialogHost.h"
#include "server/dialogs/ToolStrings.h"

#include "tests/app/AppFakes.h"
#include "tests/support/ScriptedLink.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct Rig {
    testsupport::ScriptedLink link;   // nothing is sent
    RecordingDialogHost host;
    CMcu537 dlg{link, host};
    DialogControls& C() { return dlg.Controls(); }
    std::uint8_t Entry(int node, int k) const
    {
        return dlg.SubNodes()[static_cast<std::size_t>(node) * SHARE_SUB_NODES + static_cast<std::size_t>(k)];
    }
    Rig()
    {
        for (std::size_t i = 0; i < dlg.SubNodes().size(); ++i) dlg.SubNodes()[i] = static_cast<std::uint8_t>(i % 250 + 1);
    }
};

} // namespace

TEST(CMcu537, OpensOnNode63AndTheFirstRange)
{
    Rig rig;
    rig.dlg.Kinds()[63] = 2;
    rig.dlg.OnInitDialog();
    EXPECT_EQ(rig.C().Value(IDC_537_318_COMBO), 63);
    EXPECT_EQ(rig.C().Items(IDC_537_318_COMBO).size(), 64u);
    EXPECT_EQ(rig.C().Items(IDC_537_RANGE_COMBO)[15], "240-255");
    EXPECT_EQ(rig.C().Items(IDC_537_KIND_COMBO), (std::vector<std::string>{"??????", "537E", "316", "316N"}));
    EXPECT_EQ(rig.C().Value(IDC_537_KIND_COMBO), 2);
    for (int i = 0; i < MCU537_ENTRIES; ++i) EXPECT_EQ(rig.C().Text(IDC_537_ENTRY + i), std::to_string(rig.Entry(63, i)));
}

TEST(CMcu537, EntriesOutsideZeroTo254AreRefusedAndNothingMoves)
{
    struct Case {
        const char* text;
        bool taken;
        std::uint8_t stored;
    };
    const Case cases[] = {{"300", false, 0}, {"255", false, 0}, {"abc", false, 0}, {"-1", false, 0},
                          {"254", true, 254}, {"", true, 0}, {"7", true, 7}};
    for (const Case& c : cases) {
        Rig rig;
        rig.dlg.OnInitDialog();
        const std::uint8_t before = rig.Entry(63, 3);
        rig.C().SetText(IDC_537_ENTRY + 3, c.text);
        rig.C().SetValue(IDC_537_RANGE_COMBO, 2);
        rig.dlg.OnSelchangeRange();
        if (c.taken) {
            EXPECT_TRUE(rig.host.messages.empty()) << c.text;
            EXPECT_EQ(rig.Entry(63, 3), c.stored) << c.text;
            EXPECT_EQ(rig.dlg.Page(), 2);
            continue;
        }
        EXPECT_EQ(rig.host.messages, (std::vector<RecordingDialogHost::Message>{{IDS_INT_RANGE, {"0", "254"}}})) << c.text;
        EXPECT_EQ(rig.dlg.FocusControl(), IDC_537_ENTRY + 3);
        EXPECT_EQ(rig.dlg.Page(), 0) << c.text;
        EXPECT_EQ(rig.C().Value(IDC_537_RANGE_COMBO), 0) << "the range combo is put back";
        EXPECT_EQ(rig.Entry(63, 3), before);
        // Nor the 318 or OK.
        rig.C().SetValue(IDC_537_318_COMBO, 5);
        rig.dlg.OnSelchange318();
        EXPECT_EQ(rig.dlg.Controller(), 63);
        EXPECT_EQ(rig.C().Value(IDC_537_318_COMBO), 63);
        EXPECT_FALSE(rig.dlg.OnOK());
    }
}

TEST(CMcu537, ChangingThe318KeepsThePageAndResetClearsOneNode)
{
    Rig rig;
    rig.dlg.Kinds()[5] = 3;
    rig.dlg.OnInitDialog();
    rig.C().SetValue(IDC_537_RANGE_COMBO, 15);
    rig.dlg.OnSelchangeRange();
    rig.C().SetValue(IDC_537_318_COMBO, 5);
    rig.dlg.OnSelchange318();
    EXPECT_EQ(rig.dlg.Page(), 15);
    EXPECT_EQ(rig.C().Value(IDC_537_KIND_COMBO), 3);
    EXPECT_EQ(rig.C().Text(IDC_537_ENTRY + 15), std::to_string(rig.Entry(5, 255)));

    const std::uint8_t other = rig.Entry(6, 0);
    rig.dlg.OnReset();
    for (int k = 0; k < 256; ++k) EXPECT_EQ(rig.Entry(5, k), 0) << k;
    EXPECT_EQ(rig.Entry(6, 0), other);
    EXPECT_EQ(rig.dlg.Page(), 0);
    EXPECT_EQ(rig.C().Value(IDC_537_RANGE_COMBO), 0);
    EXPECT_EQ(rig.dlg.Kinds()[5], 3);
}

TEST(CMcu537, AKindAboveThreeShowsNoSelectionAndIsKept)
{
    Rig rig;
    rig.dlg.Kinds()[63] = 4;
    rig.dlg.OnInitDialog();
    EXPECT_EQ(rig.C().Value(IDC_537_KIND_COMBO), -1);
    EXPECT_TRUE(rig.dlg.OnOK());
    EXPECT_EQ(rig.dlg.Kinds()[63], 4);
    // A choice is taken at once.
    rig.C().SetValue(IDC_537_KIND_COMBO, 1);
    rig.dlg.OnSelchangeKind();
    EXPECT_EQ(rig.dlg.Kinds()[63], 1);
}

TEST(CMcu537, TheCallerCopiesBackOnlyOnOkUnderThePause)
{
    appfakes::CallLog log;
    appfakes::FakeEngine engine(log);
    engine.shareMapped = true;
    for (std::size_t n = 0; n < SHARE_NODES; ++n) {
        engine.share.readerType[n] = static_cast<std::uint8_t>(n % 5);
        std::memset(engine.share.subNode[n], static_cast<int>(n), SHARE_SUB_NODES);
    }
    const ShareBlock before = engine.share;
    RecordingDialogHost host;

    // Cancel after changes: nothing.
    host.dialogs[IDD_MCU_537] = [](DialogLogic& l) {
        auto& d = static_cast<CMcu537&>(l);
        d.Controls().SetText(IDC_537_ENTRY, "9");
        d.OnReset();
        return false;
    };
    Run537ENodesOn318(engine, host);
    EXPECT_EQ(std::memcmp(&engine.share, &before, sizeof before), 0);
    EXPECT_EQ(engine.pausesAsked, 0);

    // OK: both tables back in full; nodes 64..255 pass through.
    host.dialogs[IDD_MCU_537] = [](DialogLogic& l) {
        auto& d = static_cast<CMcu537&>(l);
        d.Controls().SetText(IDC_537_ENTRY + 1, "9");
        d.Controls().SetValue(IDC_537_KIND_COMBO, 1);
        return d.OnOK();
    };
    Run537ENodesOn318(engine, host);
    EXPECT_EQ(engine.share.subNode[63][1], 9);
    EXPECT_EQ(engine.share.subNode[63][0], 63);
    EXPECT_EQ(engine.share.readerType[63], 1);
    EXPECT_EQ(std::memcmp(engine.share.subNode[64], before.subNode[64], SHARE_SUB_NODES * 192), 0);
    EXPECT_EQ(engine.share.readerType[200], before.readerType[200]);
    EXPECT_EQ(engine.pausesAsked, 1);
    EXPECT_EQ(engine.pauses, 0);

    // Not paused in time: the message, the dialog stays open, nothing written.
    engine.acknowledge = false;
    const ShareBlock now = engine.share;
    bool stayed = false;
    host.dialogs[IDD_MCU_537] = [&](DialogLogic& l) {
        auto& d = static_cast<CMcu537&>(l);
        d.Controls().SetText(IDC_537_ENTRY + 2, "44");
        stayed = !d.OnOK();
        return false;
    };
    Run537ENodesOn318(engine, host);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(host.MessageIds(), std::vector<int>{IDS_PLAN_NOT_PAUSED});
    EXPECT_EQ(std::memcmp(&engine.share, &now, sizeof now), 0);
    EXPECT_EQ(engine.pauses, 0);
}
