// The RCU pause mask's logic over a scripted link: bit and box on the pages, the read at opening
// and at a change of 318, and what is written (only a mask read from that 318).

#include "server/tools/rcu/CPauseRCU.h"

#include "tests/support/RecordingDialogHost.h"
#include "tests/support/ScriptedLink.h"
#include "tests/support/McuTestSupport.h"

#include <gtest/gtest.h>

using namespace pausercu;
using mcutest::Ack;
using mcutest::Byte;
using mcutest::Hex;
using mcutest::Reply;
using testsupport::ScriptedLink;

namespace {

// The length byte counts what follows it: 02 stands for the node and the code 55, so node 9 gives
// "02 09 55".
std::string ReadReq(std::uint8_t node) { return "02 " + Byte(node) + " 55"; }

// Builds a full mask from index and value pairs and leaves the other bytes zero. The index is not
// checked, so it must stay below MASK_SIZE.
std::vector<std::uint8_t> MaskWith(std::initializer_list<std::pair<int, std::uint8_t>> bytes)
{
    std::vector<std::uint8_t> m(MASK_SIZE, 0);
    for (auto [i, v] : bytes) m[static_cast<std::size_t>(i)] = v;
    return m;
}

std::string MaskReply(std::uint8_t node, const std::vector<std::uint8_t>& mask) { return Reply(node, 0x03, Hex(mask)); }

// The dialog is declared after the link and the host because members are built in declaration
// order and it takes both. Its list holds pairs led by a node; node 0 is not offered, which leaves
// 5 at index 0 and 9 at index 1.
struct PauseFixture : ::testing::Test {
    ScriptedLink link;
    RecordingDialogHost host;
    CPauseRCU dlg{link, host, {0, 1, 5, 1, 9, 1}};
    DialogControls& C() { return dlg.Controls(); }
    void Open(const std::string& reply)
    {
        // The reply is scripted first because OnInitDialog itself sends the read.
        link.Expect(ReadReq(9), reply);
        dlg.OnInitDialog();
    }
};

TEST_F(PauseFixture, OpeningSendsOneReadToTheLast318)
{
    Open(MaskReply(9, MaskWith({{2, 0x10}})));
    EXPECT_EQ(link.log, std::vector<std::string>{"02 09 55"});
    EXPECT_EQ(C().Items(IDC_318), (std::vector<std::string>{"05:318", "09:318"}));
    EXPECT_EQ(C().Value(IDC_318), 1);
    // Page p is labelled from 10p + 1, so page 1 starts at 011 and page 25 at 251, though the
    // boxes of that last page show 245 to 254.
    ASSERT_EQ(C().Items(IDC_RANGE).size(), 26u);
    EXPECT_EQ(C().Items(IDC_RANGE)[1], "011 - 020");
    EXPECT_EQ(C().Items(IDC_RANGE)[25], "251 - 260");
    EXPECT_TRUE(C().Enabled(IDC_OK));
    EXPECT_TRUE(host.messages.empty());
}

// Bit r mod 8 of byte r / 8 is the box of RCU r, on the pages 0, 1, 24 and the last (245..254).
TEST_F(PauseFixture, MaskBitsAreTheBoxesOfTheirPage)
{
    // The set bits are RCU 1 (byte 0, bit 1), 20 (byte 2, bit 4), 241 (byte 30, bit 1) and 254
    // (byte 31, bit 6).
    Open(MaskReply(9, MaskWith({{0, 0x02}, {2, 0x10}, {30, 0x02}, {31, 0x40}})));
    struct Case {
        int page, box;
        std::string text;
    };
    // The last two pages overlap: 245 is box 4 of page 24 and box 0 of page 25.
    for (const Case& c : {Case{0, 0, "001:STOP"}, Case{0, 1, "002:LINK"}, Case{1, 9, "020:STOP"},
                          Case{1, 0, "011:LINK"}, Case{24, 0, "241:STOP"}, Case{24, 9, "250:LINK"},
                          Case{25, 0, "245:LINK"}, Case{25, 9, "254:STOP"}}) {
        C().SetValue(IDC_RANGE, c.page);
        dlg.OnSelchangeRange();
        EXPECT_EQ(C().Text(IDC_FIRST_BOX + c.box), c.text) << c.page << "/" << c.box;
        EXPECT_EQ(C().Checked(IDC_FIRST_BOX + c.box), c.text.ends_with("STOP"));
        EXPECT_EQ(dlg.Stopped(c.box), c.text.ends_with("STOP"));
    }
}

TEST_F(PauseFixture, ToggleFlipsTheBitAndOkWritesTheMaskRead)
{
    Open(MaskReply(9, MaskWith({{0, 0x81}, {2, 0x10}, {31, 0x80}})));
    C().SetValue(IDC_RANGE, 1);
    dlg.OnSelchangeRange();
    dlg.OnToggle(9);   // RCU 20
    EXPECT_EQ(C().Text(IDC_FIRST_BOX + 9), "020:LINK");
    EXPECT_FALSE(C().Checked(IDC_FIRST_BOX + 9));
    // RCU 20 is bit 4 of byte 2, so the flip takes 0x10 to 0.
    EXPECT_EQ(dlg.Mask()[2], 0x00);
    // Bits 0 and 255 go back as read.
    link.Expect("22 09 56 " + Hex(MaskWith({{0, 0x81}, {31, 0x80}})), Ack(9));
    // The length 0x22 is 34: the node, the code 56 and 32 mask bytes.
    EXPECT_TRUE(dlg.WriteMask(9));
    EXPECT_TRUE(link.Done());
}

TEST_F(PauseFixture, AnotherReplyThanAckIsAFailedWrite)
{
    Open(MaskReply(9, MaskWith({})));
    link.Expect("22 09 56 " + Hex(MaskWith({})), Reply(9, 0x02));
    EXPECT_FALSE(dlg.WriteMask(9));
}

TEST_F(PauseFixture, Choosing318DropsTheTogglesAndShowsItsFirstPage)
{
    Open(MaskReply(9, MaskWith({})));
    C().SetValue(IDC_RANGE, 3);
    dlg.OnSelchangeRange();
    // Box 0 of page 3 is RCU 31, bit 7 of byte 3. The write expected below has that byte at zero,
    // which shows that the toggle was dropped.
    dlg.OnToggle(0);
    link.Expect(ReadReq(5), MaskReply(5, MaskWith({{0, 0x04}})));
    C().SetValue(IDC_318, 0);
    dlg.OnSelchange318();
    EXPECT_EQ(C().Value(IDC_RANGE), 0);
    EXPECT_EQ(C().Text(IDC_FIRST_BOX + 1), "002:STOP");
    link.Expect("22 05 56 " + Hex(MaskWith({{0, 0x04}})), Ack(5));
    EXPECT_TRUE(dlg.WriteMask(5));
    EXPECT_TRUE(link.Done());
}

// A failed read (silence, another code, a mask short of 32 bytes) leaves nothing to write.
TEST_F(PauseFixture, AfterAFailedReadNothingIsWritten)
{
    for (const std::string& bad : {std::string{}, Reply(9, 0x02), Reply(9, 0x03, mcutest::Repeat(0, 31))}) {
        ScriptedLink l;
        CPauseRCU d{l, host, {9, 1}};
        l.Expect(ReadReq(9), bad);
        d.OnInitDialog();
        EXPECT_FALSE(d.Controls().Enabled(IDC_OK));
        EXPECT_FALSE(d.Controls().Enabled(IDC_FIRST_BOX));
        // Without a mask the toggle must do nothing: box 0 is RCU 1, and a flip would leave 0x02
        // in byte 0.
        d.OnToggle(0);
        EXPECT_EQ(d.Mask()[0], 0);
        EXPECT_FALSE(d.WriteMask(9));
        EXPECT_EQ(l.log.size(), 1u);
    }
    // A good read of one 318, then a failed one of another: the other gets nothing.
    Open(MaskReply(9, MaskWith({{1, 1}})));
    // No reply is given, so the read of 5 fails although a mask was read from 9 before.
    link.Expect(ReadReq(5));
    C().SetValue(IDC_318, 0);
    dlg.OnSelchange318();
    EXPECT_FALSE(C().Enabled(IDC_OK));
    EXPECT_FALSE(dlg.WriteMask(5));
    EXPECT_FALSE(dlg.WriteMask(9));   // no longer the chosen one
    EXPECT_TRUE(link.Done());
    EXPECT_EQ(link.log.size(), 2u);
}

TEST_F(PauseFixture, WithNo318ButChannel0NothingIsSent)
{
    ScriptedLink l;
    CPauseRCU d{l, host, {0, 1}};
    d.OnInitDialog();
    EXPECT_TRUE(l.log.empty());
    EXPECT_FALSE(d.Controls().Enabled(IDC_OK));
    EXPECT_FALSE(d.Controls().Enabled(IDC_318));
    EXPECT_FALSE(d.Chosen318());
    // Node 0 is refused as a target too, and the log stays empty after both the opening and the
    // write.
    EXPECT_FALSE(d.WriteMask(0));
    EXPECT_TRUE(l.log.empty());
}

} // namespace
