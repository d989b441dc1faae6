// The timed-output schedule and the standby message, opened from the parameter editor, over a
// scripted link.

#include "server/tools/fingerprint/CDlgEdit624.h"
#include "server/tools/fingerprint/CDlgReadyMsg.h"
#include "server/tools/fingerprint/CEdit624Alarm.h"

#include "protocol/CommandCodes.h"
#include "protocol/NetworkForm.h"
#include "tests/support/RecordingDialogHost.h"
#include "server/dialogs/ToolStrings.h"
#include "tests/support/ScriptedLink.h"
#include "tests/tools/fingerprint/ToolTestReplies.h"

#include <gtest/gtest.h>

#include <memory>

using testsupport::ScriptedLink;
using toolstest::Bytes;
using toolstest::Reply;
using toolstest::Request;

namespace {

// Day d's block as the reader holds it: slot 1 at 08:00 + d minutes for 5 s, slot 12 at 1439;
// output selections 0x5A.
AlarmDayBlock ReaderDay(int d)
{
    AlarmDayBlock b;
    b.triggerTime[0] = static_cast<std::uint16_t>(480 + d);
    b.duration[0] = 5;
    b.triggerTime[11] = 1439;
    b.outputSelection.fill(0x5A);
    return b;
}

std::vector<std::uint8_t> DayData(const AlarmDayBlock& b)
{
    const auto w = b.Wire();
    std::vector<std::uint8_t> d{0};
    d.insert(d.end(), w.begin(), w.end());
    return d;
}

std::vector<std::uint8_t> WriteData(int day, const AlarmDayBlock& b)
{
    const auto w = b.Wire();
    std::vector<std::uint8_t> d{static_cast<std::uint8_t>(day), 1};
    d.insert(d.end(), w.begin(), w.end());
    return d;
}

class AlarmTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        share->networkForm = NET_FORM_5XX_6XXE;
        alarm.SetNode(9);
    }
    void ScriptReads(const std::array<AlarmDayBlock, 7>& days, int silentDay = -1)
    {
        for (int d = 0; d < 7; ++d)
            link.Expect(Request(9, CMD_READ_ALARM_DAY, {static_cast<std::uint8_t>(d), 1}),
                        d == silentDay ? "" : Reply(9, RSP_DATA, DayData(days[static_cast<std::size_t>(d)])));
    }
    void Open(const std::array<AlarmDayBlock, 7>& days, int silentDay = -1)
    {
        ScriptReads(days, silentDay);
        alarm.ReadDays();
        alarm.OnInitDialog();
    }
    static std::array<AlarmDayBlock, 7> ReaderDays()
    {
        std::array<AlarmDayBlock, 7> days;
        for (int d = 0; d < 7; ++d) days[static_cast<std::size_t>(d)] = ReaderDay(d);
        return days;
    }
    DialogControls& C() { return alarm.Controls(); }

    std::unique_ptr<ShareBlock> share = std::make_unique<ShareBlock>();
    ScriptedLink link;
    RecordingDialogHost host;
    CEdit624Alarm alarm{link, host, *share};
};

} // namespace

TEST_F(AlarmTest, EditsOnSeveralDaysAreWrittenOnOk)
{
    auto days = ReaderDays();
    days[1].triggerTime[2] = 1500;   // beyond the day: shown 23:59, goes back as read
    days[1].duration[3] = 251;       // above 250 from the reader: goes back as read
    Open(days);
    EXPECT_EQ(C().Items(IDC_ALARM_DAY)[0], "SUN");
    EXPECT_EQ(C().Value(IDC_ALARM_TIME0 + 1), 480);
    EXPECT_EQ(C().Text(IDC_ALARM_DURATION0 + 1), "005");
    EXPECT_EQ(C().Value(IDC_ALARM_TIME0 + 12), 1439);

    C().SetValue(IDC_ALARM_DAY, 1);   // Monday
    alarm.OnDayChosen();
    EXPECT_EQ(C().Value(IDC_ALARM_TIME0 + 3), 1439);
    EXPECT_EQ(C().Text(IDC_ALARM_DURATION0 + 4), "251");
    C().SetValue(IDC_ALARM_TIME0 + 1, 12 * 60 + 30);
    C().SetText(IDC_ALARM_DURATION0 + 2, "250");
    C().SetText(IDC_ALARM_DURATION0 + 5, "251");
    C().SetText(IDC_ALARM_DURATION0 + 6, "300");
    C().SetValue(IDC_ALARM_DAY, 2);
    alarm.OnDayChosen();
    C().SetText(IDC_ALARM_DURATION0 + 1, "7");
    C().SetValue(IDC_ALARM_DAY, 1);
    alarm.OnDayChosen();
    EXPECT_EQ(C().Value(IDC_ALARM_TIME0 + 1), 750);   // the Monday edit survived the switch
    EXPECT_EQ(C().Text(IDC_ALARM_DURATION0 + 2), "250");
    EXPECT_EQ(C().Text(IDC_ALARM_DURATION0 + 5), "000");

    auto expect = days;
    expect[1].triggerTime[0] = 750;
    expect[1].duration[1] = 250;
    expect[1].duration[4] = 0;
    expect[1].duration[5] = 0;
    expect[2].duration[0] = 7;
    for (int d = 0; d < 7; ++d)
        link.Expect(Request(9, CMD_WRITE_ALARM_DAY, WriteData(d, expect[static_cast<std::size_t>(d)])), Reply(9, RSP_ACK));
    EXPECT_TRUE(alarm.OnOK());
    EXPECT_TRUE(link.Done());
    EXPECT_TRUE(host.messages.empty());
    // 12:30 is 750: 02 EE on the wire, 1500 went back as 05 DC.
    EXPECT_EQ(link.log[8].substr(0, 30), "34 09 34 01 01 02 EE 00 00 05 ");
    EXPECT_NE(link.log[8].find("05 DC"), std::string::npos);
}

TEST_F(AlarmTest, FailedWriteThenOkSendsTheSameBlocksAgain)
{
    const auto days = ReaderDays();
    Open(days);
    C().SetValue(IDC_ALARM_TIME0 + 1, 600);
    auto expect = days;
    expect[0].triggerTime[0] = 600;
    for (int d = 0; d < 3; ++d)
        link.Expect(Request(9, CMD_WRITE_ALARM_DAY, WriteData(d, expect[static_cast<std::size_t>(d)])),
                    d == 2 ? "" : Reply(9, RSP_ACK));
    EXPECT_FALSE(alarm.OnOK());
    EXPECT_EQ(host.MessageIds(), std::vector<int>{IDS_COMM_ERROR});
    for (int d = 0; d < 7; ++d)
        link.Expect(Request(9, CMD_WRITE_ALARM_DAY, WriteData(d, expect[static_cast<std::size_t>(d)])), Reply(9, RSP_ACK));
    EXPECT_TRUE(alarm.OnOK());
    EXPECT_TRUE(link.Done());
}

TEST_F(AlarmTest, ADayThatWasNotReadIsShownEmptyAndNotWritten)
{
    const auto days = ReaderDays();
    share->networkForm = NET_FORM_318E;
    for (int d = 0; d < 7; ++d)
        link.Expect(Request(9, CMD_READ_ALARM_DAY, {static_cast<std::uint8_t>(d), 1}, true),
                    d == 3 ? Reply(9, RSP_DATA, Bytes("00 01 02"), true)   // too short for a block
                           : Reply(9, RSP_DATA, DayData(days[static_cast<std::size_t>(d)]), true));
    alarm.ReadDays();
    alarm.OnInitDialog();
    EXPECT_EQ(host.MessageIds(), std::vector<int>{IDS_COMM_ERROR});
    EXPECT_FALSE(alarm.DayRead(3));
    C().SetValue(IDC_ALARM_DAY, 3);
    alarm.OnDayChosen();
    EXPECT_EQ(C().Value(IDC_ALARM_TIME0 + 1), 0);
    EXPECT_FALSE(C().Enabled(IDC_ALARM_TIME0 + 1));
    EXPECT_FALSE(C().Enabled(IDC_ALARM_DURATION0 + 12));
    for (int d = 0; d < 7; ++d)
        if (d != 3)
            link.Expect(Request(9, CMD_WRITE_ALARM_DAY, WriteData(d, days[static_cast<std::size_t>(d)]), true),
                        Reply(9, RSP_ACK, {}, true));
    EXPECT_TRUE(alarm.OnOK());
    EXPECT_TRUE(link.Done());
}

TEST_F(AlarmTest, AnUnreadDayStillOpensDisabled)
{
    Open(ReaderDays(), 0);
    EXPECT_EQ(host.MessageIds(), std::vector<int>{IDS_COMM_ERROR});
    EXPECT_FALSE(C().Enabled(IDC_ALARM_TIME0 + 1));   // Sunday shown, not read
    EXPECT_TRUE(link.Done());
}

namespace {

class StandbyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        share->networkForm = NET_FORM_5XX_6XXE;
        dlg.OnInitDialog();
    }
    // Reads a reader of version 70 at node 4, so the standby button acts on node 4.
    void ReadReader()
    {
        auto params = Bytes("00 13 04 01 00 00 00 64 00 64 00 64 00 64 00 64 00 00 00 00 00 01 02 D0 46");
        link.Expect(Request(4, CMD_READ_PARAMETERS, {0}), Reply(4, RSP_DATA, params))
            .Expect(Request(4, CMD_READ_HELP_CODES), Reply(4, RSP_DATA, std::vector<std::uint8_t>(17, 0)))
            .Expect(Request(4, CMD_FP_READ_RECORD_LIMIT), Reply(4, RSP_DATA, {0, 0, 0}))
            .Expect(Request(4, CMD_FP_READ_OPTIONS), Reply(4, RSP_DATA, {0, 3, 0, 0}));
        dlg.Controls().SetValue(IDC_624_NODE_CHOICE, 4);
        dlg.OnRead();
        ASSERT_TRUE(host.messages.empty());
        ASSERT_TRUE(dlg.Controls().Enabled(IDC_624_STANDBY));
    }
    // The reader's two lines (16 bytes each, as hex) and the operator's edits (nullptr: left).
    void Standby(const std::string& line1, const std::string& line2, const char* edit1, const char* edit2)
    {
        auto data = Bytes("00 " + line1 + " " + line2);
        link.Expect(Request(4, CMD_FP_READ_STANDBY_TEXT), Reply(4, RSP_DATA, data));
        host.dialogs[IDD_READY_MSG] = [this, edit1, edit2](DialogLogic& logic) {
            auto& ready = dynamic_cast<CDlgReadyMsg&>(logic);
            ready.OnInitDialog();
            shown1 = ready.Controls().Text(IDC_READY_LINE1);
            shown2 = ready.Controls().Text(IDC_READY_LINE2);
            if (edit1) ready.Controls().SetText(IDC_READY_LINE1, edit1);
            if (edit2) ready.Controls().SetText(IDC_READY_LINE2, edit2);
            return ready.OnOK();
        };
    }
    std::string Written(const std::string& hex) { return Request(4, CMD_FP_WRITE_STANDBY_TEXT, Bytes(hex)); }

    std::unique_ptr<ShareBlock> share = std::make_unique<ShareBlock>();
    ScriptedLink link;
    RecordingDialogHost host;
    CDlgEdit624 dlg{link, host, *share, "/nonexistent"};
    std::string shown1, shown2;
};

const std::string BLANKS = "20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20";

} // namespace

TEST_F(StandbyTest, LinesCutPaddedAndKeptAsRead)
{
    ReadReader();
    struct Case {
        const char* name;
        std::string line1;   // the reader's bytes
        const char* edit1;
        std::string sent1;
    };
    const std::string welcome = "57 45 4C 43 4F 4D 45 00 41 42 43 44 45 46 47 48";   // WELCOME NUL ABCDEFGH
    const Case cases[] = {
        {"five letters", BLANKS, "Hello", "48 65 6C 6C 6F 20 20 20 20 20 20 20 20 20 20 20"},
        {"empty", BLANKS, "", BLANKS},
        {"seventeen letters", BLANKS, "ABCDEFGHIJKLMNOPQ", "41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50"},
        {"a NUL: shown up to it, sent padded", welcome, nullptr,
         "57 45 4C 43 4F 4D 45 20 20 20 20 20 20 20 20 20"},
        {"a Chinese character across byte 16", BLANKS, "ABCDEFGHIJKLMNO門",
         "41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 20"},
        {"Chinese within 16 bytes", BLANKS, "門禁A", "AA F9 B8 54 41 20 20 20 20 20 20 20 20 20 20 20"},
        // Bytes CP950 cannot show come back unchanged when the line is left alone.
        {"unchanged odd bytes", "FF FF 41 20 20 20 20 20 20 20 20 20 20 20 20 20", nullptr,
         "FF FF 41 20 20 20 20 20 20 20 20 20 20 20 20 20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.beeps = 0;
        Standby(c.line1, BLANKS, c.edit1, nullptr);
        link.Expect(Written(c.sent1 + " " + BLANKS), Reply(4, RSP_ACK));
        dlg.OnStandbyMessage();
        EXPECT_TRUE(link.Done());
        EXPECT_EQ(host.beeps, 1);
        EXPECT_TRUE(host.messages.empty());
    }
    EXPECT_EQ(host.dialogsRun.size(), std::size(cases));
}

TEST_F(StandbyTest, ReaderLineShownUpToItsNul)
{
    ReadReader();
    Standby("57 45 4C 43 4F 4D 45 00 41 42 43 44 45 46 47 48", "AA F9 B8 54 20 20 20 20 20 20 20 20 20 20 20 20",
            nullptr, nullptr);
    link.Expect(Written("57 45 4C 43 4F 4D 45 20 20 20 20 20 20 20 20 20 AA F9 B8 54 20 20 20 20 20 20 20 20 20 20 20 20"),
                Reply(4, RSP_ACK));
    dlg.OnStandbyMessage();
    EXPECT_EQ(shown1, "WELCOME");
    EXPECT_EQ(shown2, "門禁            ");
}

TEST_F(StandbyTest, FailuresAndCancel)
{
    ReadReader();
    // A failed read opens no dialog.
    link.Expect(Request(4, CMD_FP_READ_STANDBY_TEXT));
    dlg.OnStandbyMessage();
    EXPECT_EQ(host.MessageIds(), std::vector<int>{IDS_COMM_ERROR});
    EXPECT_TRUE(host.dialogsRun.empty());
    // A reply one byte short of line 2's end.
    host.messages.clear();
    link.Expect(Request(4, CMD_FP_READ_STANDBY_TEXT), Reply(4, RSP_DATA, std::vector<std::uint8_t>(32, 0x41)));
    dlg.OnStandbyMessage();
    EXPECT_EQ(host.MessageIds(), std::vector<int>{IDS_COMM_ERROR});
    // Cancel ends the command.
    host.messages.clear();
    link.Expect(Request(4, CMD_FP_READ_STANDBY_TEXT), Reply(4, RSP_DATA, Bytes("00 " + BLANKS + " " + BLANKS)));
    dlg.OnStandbyMessage();
    EXPECT_TRUE(host.messages.empty());
    // A failed write shows the message after the dialog.
    Standby(BLANKS, BLANKS, "Hi", nullptr);
    link.Expect(Written("48 69 20 20 20 20 20 20 20 20 20 20 20 20 20 20 " + BLANKS));
    dlg.OnStandbyMessage();
    EXPECT_EQ(host.MessageIds(), std::vector<int>{IDS_COMM_ERROR});
    EXPECT_EQ(host.beeps, 0);
    EXPECT_TRUE(link.Done());
}

TEST(ReadyMsg, RefusesWhatCp950Lacks)
{
    ScriptedLink link;
    RecordingDialogHost host;
    CDlgReadyMsg ready(link, host);
    ready.SetLines("AB", "");
    ready.OnInitDialog();
    ready.Controls().SetText(IDC_READY_LINE1, "A\xF0\x9F\x98\x80");   // an emoji
    EXPECT_FALSE(ready.OnOK());
    EXPECT_EQ(host.beeps, 1);
    EXPECT_EQ(ready.Line(0), "AB");
}

TEST(TimedOutputButton, OpensTheScheduleForTheCurrentNode)
{
    ScriptedLink link;
    RecordingDialogHost host;
    auto share = std::make_unique<ShareBlock>();
    share->networkForm = NET_FORM_5XX_6XXE;
    CDlgEdit624 dlg(link, host, *share, "/nonexistent");
    dlg.OnInitDialog();
    int node = -1;
    host.dialogs[IDD_EDIT_624_ALARM] = [&](DialogLogic& logic) {
        node = dynamic_cast<CEdit624Alarm&>(logic).Node();
        return false;
    };
    dlg.OnTimedDevice();
    EXPECT_EQ(node, 1);
}
