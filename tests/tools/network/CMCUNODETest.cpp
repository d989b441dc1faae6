// The 318 node dialog's logic over a scripted link: the requests of each handler byte for
// byte, what a reply must hold to count, and what is sent back.

#include "server/tools/network/CMCUNODE.h"

#include "tests/support/FakeClock.h"
#include "tests/support/RecordingDialogHost.h"
#include "tests/support/ScriptedLink.h"
#include "tests/support/McuTestSupport.h"

#include <gtest/gtest.h>

using namespace mcunode;
using mcutest::Ack;
using mcutest::Reply;
using testsupport::ScriptedLink;

namespace {

const std::string CONFIG = "21 02 0A 00 0B 0C 0D 00 00 00 00 00 00 7A F3";   // node id 33, type 2

struct NodeFixture : ::testing::Test {
    ScriptedLink link;
    RecordingDialogHost host;
    platform::FakeClock clock;
    mcutest::RecordingSleeper sleeper;
    // Channels 5 (a 318) and 9 (a TAP): 9 is chosen.
    std::vector<std::uint8_t> list = {0, 1, 5, 1, 9, 3, 100};
    CMCUNODE dlg{link, host, list, clock, sleeper};

    void Open(const std::string& config = Reply(9, 0x03, CONFIG), const std::string& clockReply = Reply(9, 0x03, "1E 2D 0C 03 02 03 1A"))
    {
        link.Expect("02 09 26", config).Expect("02 09 24", clockReply);
        dlg.OnInitDialog();
    }
    DialogControls& C() { return dlg.Controls(); }
};

TEST_F(NodeFixture, OpensOnTheLastListedChannelAndReadsConfigAndClock)
{
    Open(Reply(9, 0x03, CONFIG), Reply(9, 0x03, "1E 2D 0C 03 02 03 1A"));
    EXPECT_EQ(C().Items(IDC_318), (std::vector<std::string>{"05:318", "09:TAP"}));
    EXPECT_EQ(C().Value(IDC_318), 1);
    EXPECT_EQ(dlg.Chosen318(), 9);
    EXPECT_EQ(C().Items(IDC_TYPE), (std::vector<std::string>{"---", "318", "---", "TAP", "ATD", "---"}));
    EXPECT_EQ(C().Value(IDC_TYPE), 2);
    EXPECT_EQ(C().Text(IDC_NODE_ID), "33");
    EXPECT_EQ(C().Text(IDC_LAST_DIGITAL_IO), "10");
    EXPECT_EQ(C().Text(IDC_LAST_ANALOG_IN), "11");
    EXPECT_EQ(C().Text(IDC_LAST_ANALOG_OUT), "12");
    EXPECT_EQ(C().Text(IDC_LAST_READER), "13");
    // 0x7A: analog inputs 8 (hidden nibble 11); 0xF3: digital I/O 16, analog outputs 4.
    EXPECT_EQ(C().Text(IDC_ANALOG_IN_POINTS), "8");
    EXPECT_EQ(C().Text(IDC_DIGITAL_IO_POINTS), "16");
    EXPECT_EQ(C().Text(IDC_ANALOG_OUT_POINTS), "4");
    EXPECT_TRUE(C().Enabled(IDC_WRITE));
    EXPECT_EQ(C().Text(IDC_YEAR), "2026");
    EXPECT_EQ(C().Text(IDC_MONTH), "3");
    EXPECT_EQ(C().Text(IDC_DAY), "2");
    EXPECT_EQ(C().Text(IDC_HOUR), "12");
    EXPECT_EQ(C().Text(IDC_MINUTE), "45");
    EXPECT_EQ(C().Text(IDC_SECOND), "30");
    EXPECT_EQ(C().Text(IDC_WEEKDAY), "TUE");
    EXPECT_TRUE(link.Done());
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(NodeFixture, WritingUnchangedValuesSendsTheBytesAsRead)
{
    Open();
    // Bytes 3 and 7..12 go out as 0, the nibbles 0x7A and 0xF3 again.
    link.Expect("11 09 46 21 02 0A 00 0B 0C 0D 00 00 00 00 00 00 7A F3", Ack(9));
    dlg.OnOK();
    link.Expect("11 09 46 21 02 0A 00 0B 0C 0D 00 00 00 00 00 00 7A F3", Reply(9, 0x02));
    dlg.OnOK();
    link.Expect("11 09 46 21 02 0A 00 0B 0C 0D 00 00 00 00 00 00 7A F3");
    dlg.OnOK();
    EXPECT_EQ(host.MessageIds(), (std::vector<int>{IDS_MCU_POWER_CYCLE, IDS_COMM_ERROR, IDS_COMM_ERROR}));
    EXPECT_TRUE(link.Done());
}

TEST_F(NodeFixture, ATypeTheComboCannotShowGoesBackAsReadUnlessOneIsPicked)
{
    Open(Reply(9, 0x03, "21 06 0A 00 0B 0C 0D 00 00 00 00 00 00 7A F3"));
    EXPECT_EQ(C().Value(IDC_TYPE), -1);
    link.Expect("11 09 46 21 06 0A 00 0B 0C 0D 00 00 00 00 00 00 7A F3", Ack(9));
    dlg.OnOK();
    C().SetValue(IDC_TYPE, 3);
    C().SetText(IDC_ANALOG_OUT_POINTS, "8");
    link.Expect("11 09 46 21 03 0A 00 0B 0C 0D 00 00 00 00 00 00 7A F7", Ack(9));
    dlg.OnOK();
    EXPECT_TRUE(link.Done());
}

// A read that did not deliver all 15 bytes leaves nothing to write: button 1 off, the edits
// empty and greyed; the clock can still be set.
TEST_F(NodeFixture, AConfigurationNotReadInFullIsNeverWritten)
{
    const std::string cases[] = {
        {},                                                         // no reply
        Reply(9, 0x01, CONFIG),                                     // not RSP_DATA
        Reply(9, 0x03, "21 02 0A 00 0B 0C 0D 00 00 00 00 00 00 7A"),   // 14 bytes
    };
    for (const auto& reply : cases) {
        SCOPED_TRACE(reply);
        ScriptedLink l;
        RecordingDialogHost h;
        CMCUNODE d{l, h, list, clock, sleeper};
        l.Expect("02 09 26", reply).Expect("02 09 24");
        d.OnInitDialog();
        EXPECT_FALSE(d.Controls().Enabled(IDC_WRITE));
        EXPECT_FALSE(d.Controls().Enabled(IDC_NODE_ID));
        EXPECT_FALSE(d.Controls().Enabled(IDC_TYPE));
        EXPECT_EQ(d.Controls().Text(IDC_NODE_ID), "");
        EXPECT_EQ(d.Controls().Value(IDC_TYPE), -1);
        d.OnOK();   // sends nothing
        EXPECT_TRUE(h.messages.empty());
        // The clock edits still hold 0 (day 0): the range message, nothing sent.
        d.OnTimeSync();
        EXPECT_EQ(h.MessageIds(), std::vector<int>{IDS_INT_RANGE});
        EXPECT_TRUE(l.Done());
    }
}

TEST_F(NodeFixture, AGoodReadOfAnother318AfterAFailedOneEnablesWriting)
{
    Open(Reply(9, 0x03, CONFIG));
    C().SetValue(IDC_318, 0);
    link.Expect("02 05 26").Expect("02 05 24");
    dlg.OnSelchange318();
    EXPECT_FALSE(C().Enabled(IDC_WRITE));
    EXPECT_EQ(C().Text(IDC_NODE_ID), "");
    dlg.OnOK();   // 9's configuration never goes to 5
    EXPECT_TRUE(link.Done());
}

TEST_F(NodeFixture, AFieldOutOfRangeSendsNothing)
{
    struct Case {
        int control;
        const char* text;
        std::vector<std::string> bounds;
    };
    const Case cases[] = {
        {IDC_NODE_ID, "64", {"0", "63"}},        {IDC_LAST_READER, "255", {"0", "254"}},
        {IDC_ANALOG_IN_POINTS, "9", {"1", "8"}}, {IDC_DIGITAL_IO_POINTS, "0", {"1", "16"}},
        {IDC_LAST_ANALOG_IN, "x", {"0", "254"}}, {IDC_MONTH, "13", {"1", "12"}},
    };
    Open(Reply(9, 0x03, CONFIG), Reply(9, 0x03, "1E 2D 0C 03 02 03 1A"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        const std::string before = C().Text(c.control);
        C().SetText(c.control, c.text);
        host.messages.clear();
        dlg.OnOK();
        dlg.OnTimeSync();
        EXPECT_EQ(host.messages, (std::vector<RecordingDialogHost::Message>{{IDS_INT_RANGE, c.bounds},
                                                                           {IDS_INT_RANGE, c.bounds}}));
        C().SetText(c.control, before);
    }
    EXPECT_TRUE(link.Done());
}

TEST_F(NodeFixture, ClockYearsWeekdaysAndShortReplies)
{
    struct Case {
        std::string data;
        const char* year;
        const char* weekday;
    };
    const Case cases[] = {
        {"00 00 00 01 01 01 5A", "1990", "SUN"},
        {"00 00 00 07 01 01 59", "2089", "SAT"},
        {"00 00 00 08 01 01 00", "2000", "---"},
        {"00 00 00 FF 01 01 00", "2000", "---"},
    };
    Open();
    for (const Case& c : cases) {
        link.Expect("02 09 24", Reply(9, 0x03, c.data));
        EXPECT_TRUE(dlg.ReadClock());
        EXPECT_EQ(C().Text(IDC_YEAR), c.year);
        EXPECT_EQ(C().Text(IDC_WEEKDAY), c.weekday);
    }
    // Six data bytes, or another code: the fields keep what they showed.
    link.Expect("02 09 24", Reply(9, 0x03, "01 01 01 02 09 09")).Expect("02 09 24", Reply(9, 0x01, "01 01 01 02 09 09 09"));
    EXPECT_FALSE(dlg.ReadClock());
    EXPECT_FALSE(dlg.ReadClock());
    EXPECT_EQ(C().Text(IDC_YEAR), "2000");
    EXPECT_EQ(C().Text(IDC_DAY), "1");
    EXPECT_TRUE(link.Done());
}

TEST_F(NodeFixture, TimeSyncSendsThePcClockAndReadsItBack)
{
    Open(Reply(9, 0x03, CONFIG), Reply(9, 0x03, "1E 2D 0C 03 02 03 1A"));
    // Monday 2 March 2026, 08:07:06: weekday 2, year byte 26.
    clock.Set({2026, 3, 2, 8, 7, 6, 0, 2});
    link.Expect("09 09 44 06 07 08 02 02 03 1A").Expect("02 09 24", Reply(9, 0x03, "07 07 08 02 02 03 1A"));
    dlg.OnTimeSync();
    EXPECT_EQ(C().Text(IDC_SECOND), "7");
    EXPECT_EQ(C().Text(IDC_WEEKDAY), "MOM");
    EXPECT_TRUE(host.messages.empty());
    EXPECT_TRUE(link.Done());
}

TEST_F(NodeFixture, TheSingleCommands)
{
    Open();
    link.Expect("02 09 2F").Expect("02 09 30", Ack(9)).Expect("02 09 2C", Reply(9, 0x02)).Expect("02 09 32");
    dlg.OnStartScan();
    dlg.OnStopScan();
    dlg.OnStopSequence();
    dlg.OnClearMessages();
    EXPECT_TRUE(host.messages.empty());
    EXPECT_TRUE(link.Done());
}

TEST(CMCUNODE, NoListed318SendsNothing)
{
    ScriptedLink link;
    RecordingDialogHost host;
    platform::FakeClock clock;
    mcutest::RecordingSleeper sleeper;
    CMCUNODE dlg{link, host, {0, 1, 100}, clock, sleeper};
    host.nextFileNames = {"a.drv", "b.mo1"};
    dlg.OnInitDialog();
    EXPECT_TRUE(dlg.Controls().Items(IDC_318).empty());
    for (int id : {IDC_WRITE, IDC_START_SCAN, IDC_STOP_SCAN, IDC_STOP_SEQUENCE, IDC_CLEAR_MESSAGES, IDC_TIME_SYNC,
                   IDC_DOWNLOAD_SCAN, IDC_DOWNLOAD_SEQUENCE})
        EXPECT_FALSE(dlg.Controls().Enabled(id)) << id;
    dlg.OnOK();
    dlg.OnTimeSync();
    dlg.OnStartScan();
    dlg.OnStopScan();
    dlg.OnStopSequence();
    dlg.OnClearMessages();
    dlg.OnDownloadScanProgram();
    dlg.OnDownloadSequenceProgram();
    EXPECT_TRUE(link.log.empty());
    EXPECT_TRUE(host.messages.empty());
}

TEST(Mcu318Choices, ReadsPairsWhileTwoBytesRemainBelowChannel64)
{
    struct Case {
        std::vector<std::uint8_t> list;
        std::vector<std::string> entries;
    };
    std::vector<std::uint8_t> full;
    for (int c = 0; c < 64; ++c) full.insert(full.end(), {static_cast<std::uint8_t>(c), 1});
    full.insert(full.end(), {3, 3});   // a 65th pair is never read
    const Case cases[] = {
        {{0, 1, 5, 1, 9, 3, 100}, {"05:318", "09:TAP"}},
        {{7, 4, 12, 8, 13, 200, 100}, {"07:ATD", "12:---", "13:---"}},   // types 8 and more: "---"
        {{7, 1, 64, 1, 9, 1}, {"07:318"}},                               // 64 ends the list
        {{7, 1, 9}, {"07:318"}},                                         // no second byte: not a pair
        {{}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(Mcu318ChoicesFrom(c.list).entries, c.entries);
    const auto all = Mcu318ChoicesFrom(full);
    EXPECT_EQ(all.entries.size(), 63u);
    EXPECT_EQ(all.entries.back(), "63:318");
}

TEST(McuNodeConfig, NibblesBothWays)
{
    const std::array<std::uint8_t, MCU_NODE_CONFIG_SIZE> wire = {0x21, 2, 10, 0x55, 11, 12, 13, 9, 9, 9, 9, 9, 9, 0x7A, 0xF3};
    const McuNodeConfig c = McuNodeConfig::FromWire(wire);
    EXPECT_EQ(c.analogInPoints, 8);
    EXPECT_EQ(c.hiddenNibble, 11);
    EXPECT_EQ(c.digitalIoPoints, 16);
    EXPECT_EQ(c.analogOutPoints, 4);
    const auto back = c.Wire();
    EXPECT_EQ(testsupport::ToHex(back.data(), back.size()), "21 02 0A 00 0B 0C 0D 00 00 00 00 00 00 7A F3");
}

} // namespace
