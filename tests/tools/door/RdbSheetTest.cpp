// The door-controller parameter sheet over a scripted link: the first page's channels and
// read, the sheet's page model (created when shown, stored when left, a refused leave), and
// what each page reads, shows and keeps.

#include "tests/tools/door/RdbTestSupport.h"

#include "server/dialogs/EditRanges.h"

using namespace rdbpage;
using mcutest::Byte;
using mcutest::Reply;
using mcutest::Repeat;
using rdbtest::APB;
using rdbtest::Parameters;
using rdbtest::Relayed;
using rdbtest::SheetFixture;

namespace {

// Channels 0 (type 1), 5 (a 318) and 9 (a TAP).
std::string NodeTable()
{
    // The index is the channel and the value its type; the channels left at 0 do not appear in the
    // list.
    std::vector<std::uint8_t> types(64, 0);
    types[0] = 1;
    types[5] = 1;
    types[9] = 3;
    return Reply(255, 0x03, testsupport::ToHex(types));
}

// Two bad reads come first, then a good one, then a second good one, because pages must be added
// by the first good read and by no other. In a request the first byte counts the bytes after it:
// 02 01 12 is two bytes, node 1 and command 12.
TEST_F(SheetFixture, FormOneReadsDirectAndAddsThePagesOnceOnAGoodRead)
{
    sheet.OnInitDialog();
    EXPECT_FALSE(Nol().Enabled(rdbnol::IDC_CHANNEL));
    EXPECT_FALSE(Nol().Enabled(rdbnol::IDC_CHANNEL_LABEL));
    EXPECT_EQ(Nol().Text(rdbnol::IDC_NODE), "1");
    EXPECT_FALSE(sheet.Controls().Enabled(RDB_SHEET_OK));
    EXPECT_FALSE(sheet.Controls().Enabled(RDB_SHEET_APPLY));

    // A fingerprint reader answers: wrong model, nothing changes.
    link.Expect("02 01 12", Reply(1, 0x03, Parameters(1, 0x72, 0, 2)));
    sheet.nol.OnRead();
    // Short by the last byte (options2): not a good read.
    link.Expect("02 01 12", Reply(1, 0x03, Parameters(1, 0x72).substr(0, 3 * 23 - 1)));
    // The reply is hex text with three characters a byte, so 3 * 23 - 1 = 68 characters keep 23
    // whole bytes and drop the space after them.
    sheet.nol.OnRead();
    EXPECT_EQ(host.MessageIds(), (std::vector<int>{IDS_WRONG_MODEL, IDS_COMM_ERROR}));
    EXPECT_EQ(sheet.PageCount(), 1u);
    EXPECT_FALSE(sheet.Controls().Enabled(RDB_SHEET_OK));

    Read(5, 0x72, 0xFF);
    EXPECT_EQ(sheet.PageCount(), 8u);
    EXPECT_EQ(sheet.ActivePage(), 1u);
    EXPECT_TRUE(sheet.Controls().Enabled(RDB_SHEET_OK));
    const RdbParameterBlock& b = sheet.Block();
    EXPECT_EQ(b.nodeId, 5);
    // Bit 7 of 0x91 is the IDC_MAIN box, not one of the seven option boxes: clearing that box in a
    // later test leaves 0x11.
    EXPECT_EQ(b.options, 0x91);
    EXPECT_EQ(b.readers1to8, 0x0F);
    EXPECT_EQ(b.readers9to16, 0x81);
    EXPECT_EQ(b.doorNumber[15], 16);
    EXPECT_EQ(b.firmware, 0x72);
    EXPECT_EQ(b.options2, 0xFF);
    EXPECT_EQ(b.doorBlock, (std::array<std::uint8_t, 8>{0x11, 0x12, 19, 20, 0xC0, 0x88, 0, 0}));
    const DialogControls& r = sheet.reader.Controls();
    EXPECT_EQ(r.Text(IDC_NEW_NODE), "5");
    EXPECT_TRUE(r.Checked(IDC_MAIN));
    // The firmware byte is shown by its nibbles, the low one as two digits: 0x72 gives 7.02 and
    // 0x60 gives 6.00. The gates compare the same byte as a plain number, 114 and 96.
    EXPECT_EQ(r.Text(IDC_FIRMWARE), "F/W Version: 7.02");
    // 0x91: bits 4 and 0 -> boxes 1298 and 1302.
    for (int i = 0; i < 7; ++i) EXPECT_EQ(r.Checked(IDC_OPTION_FIRST + i), i == 2 || i == 6) << i;
    EXPECT_TRUE(r.Checked(IDC_K2_ON_LOSS));
    // The reader boxes run the other way, from the low bit up: 0x0F checks readers 1 to 4 and
    // leaves 5 clear, and bit 7 of 0x81 is reader 16.
    EXPECT_TRUE(r.Checked(IDC_READER_FIRST + 3));
    EXPECT_FALSE(r.Checked(IDC_READER_FIRST + 4));
    EXPECT_TRUE(r.Checked(IDC_READER_FIRST + 15));

    Read(6, 0x60);   // firmware 96: no APB read; the pages are not added twice
    EXPECT_EQ(sheet.PageCount(), 8u);
    EXPECT_TRUE(link.Done());
}

// Two channels are in play: the one chosen on the first page, and the one the last good read went
// through. The later pages use the second, so a mere change of selection cannot send their
// requests to another controller.
TEST_F(SheetFixture, FormZeroRelaysThroughTheChannelOfTheLastGoodRead)
{
    form = 0;
    link.Expect("04 FF 29 00 40", NodeTable());
    sheet.OnInitDialog();
    // Channel 0 is left out although its type is the same as that of channel 5. The last entry is
    // preselected, hence index 1 and relay channel 9.
    EXPECT_EQ(Nol().Items(rdbnol::IDC_CHANNEL), (std::vector<std::string>{"05:318", "09:TAP"}));
    EXPECT_EQ(Nol().Value(rdbnol::IDC_CHANNEL), 1);
    EXPECT_EQ(sheet.nol.relayChannel, 9);

    Nol().SetNumber(rdbnol::IDC_NODE, 5);
    // A relayed request wraps the direct one: 05 counts the bytes that follow, 09 is the channel,
    // 47 the relay command, and 02 05 12 the complete frame for node 5.
    link.Expect("05 09 47 02 05 12", Relayed(5, 0x03, Parameters(5, 0x61)))
        .Expect("05 09 47 02 05 5A", Relayed(5, 0x03, APB));
    sheet.nol.OnRead();
    EXPECT_EQ(sheet.PageCount(), 8u);

    // Channel 5 is chosen but not read through: the pages still ask node 5 behind 9.
    ASSERT_TRUE(sheet.SetActivePage(0));
    Nol().SetValue(rdbnol::IDC_CHANNEL, 0);
    sheet.nol.OnSelendokChannel();
    // The choice takes effect here at once, but only for the next read; the request expected below
    // still carries 09.
    EXPECT_EQ(sheet.nol.relayChannel, 5);
    link.Expect("05 09 47 02 05 1C", Relayed(5, 0x03, "00" + Repeat(0x01, 16)));
    EXPECT_TRUE(Show(sheet.help));
    EXPECT_TRUE(sheet.Block().helpLoaded);

    // The next read goes through 5, and so do the pages after it.
    ASSERT_TRUE(sheet.SetActivePage(0));
    link.Expect("05 05 47 02 05 12", Relayed(5, 0x03, Parameters(5, 0x61)))
        .Expect("05 05 47 02 05 5A", Relayed(5, 0x03, APB));
    sheet.nol.OnRead();
    // A good read drops the loaded mark even though the node number is the same, so the codes are
    // asked for again, now through channel 5.
    EXPECT_FALSE(sheet.Block().helpLoaded);
    link.Expect("05 05 47 02 05 1C", Relayed(5, 0x03, "00" + Repeat(0x01, 16)));
    EXPECT_TRUE(Show(sheet.help));
    EXPECT_TRUE(link.Done());
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(SheetFixture, NodeTableUnreadRelaysThroughSixtyThreeAndAnEmptyOneDisablesRead)
{
    form = 0;
    link.Expect("04 FF 29 00 40");
    sheet.OnInitDialog();
    EXPECT_EQ(Nol().Items(rdbnol::IDC_CHANNEL), (std::vector<std::string>{"63:xxx"}));
    EXPECT_EQ(Nol().Value(rdbnol::IDC_CHANNEL), 0);
    EXPECT_EQ(sheet.nol.relayChannel, 63);
    EXPECT_EQ(host.MessageIds(), (std::vector<int>{IDS_COMM_ERROR}));
    EXPECT_TRUE(Nol().Enabled(rdbnol::IDC_READ));

    // The second case gets its own link, host and sheet, so no message or channel of the first can
    // show up in its checks.
    testsupport::ScriptedLink link2;
    RecordingDialogHost host2;
    CRdbShell empty{link2, host2, [] { return 0; }, strings};
    link2.Expect("04 FF 29 00 40", Reply(255, 0x03, Repeat(0, 64)));
    empty.OnInitDialog();
    EXPECT_TRUE(empty.nol.Controls().Items(rdbnol::IDC_CHANNEL).empty());
    EXPECT_FALSE(empty.nol.Controls().Enabled(rdbnol::IDC_READ));
    // The call bypasses the disabled button: OnRead itself has to refuse when there is no channel.
    empty.nol.OnRead();   // nothing sent
    EXPECT_TRUE(link2.Done());
    EXPECT_TRUE(host2.messages.empty());
}

// The typed number may be 1 to 255, as 255 asks whichever node is there. The block then takes the
// number from the answer, 12, and the second request goes to 0C instead of repeating the
// broadcast.
TEST_F(SheetFixture, TypedNodeIsCheckedAndABroadcastFindsTheNumberTheApbReadUses)
{
    sheet.OnInitDialog();
    Nol().SetNumber(rdbnol::IDC_NODE, 300);
    // The address is one byte, and 300 - 256 = 44, so without the check another controller would
    // be read.
    sheet.nol.OnRead();   // would address node 44: refused, nothing sent
    EXPECT_EQ(host.messages, (std::vector<RecordingDialogHost::Message>{{IDS_INT_RANGE, {"1", "255"}}}));
    Nol().SetNumber(rdbnol::IDC_NODE, 255);
    link.Expect("02 FF 12", Reply(12, 0x03, Parameters(12, 0x61))).Expect("02 0C 5A", Reply(12, 0x03, APB));
    sheet.nol.OnRead();
    EXPECT_EQ(sheet.Block().nodeId, 12);
    EXPECT_TRUE(link.Done());
}

// Leaving a page and writing the sheet go through the same check and store. A refusal must leave
// everything as it was: same active page, and the target page not even created.
TEST_F(SheetFixture, PagesAreCreatedWhenShownStoredWhenLeftAndARefusedLeaveKeepsThePage)
{
    OpenAndRead(5, 0x72);
    EXPECT_TRUE(sheet.Created(sheet.reader));
    EXPECT_FALSE(sheet.Created(sheet.help));
    // 255 is good for a read but not as a controller's own number, so the range here ends at 254.
    sheet.reader.Controls().SetNumber(IDC_NEW_NODE, 255);
    EXPECT_FALSE(Show(sheet.door));
    EXPECT_FALSE(sheet.OnWrite());
    EXPECT_EQ(sheet.ActivePage(), 1u);
    EXPECT_FALSE(sheet.Created(sheet.door));
    EXPECT_EQ(host.messages.back(), (RecordingDialogHost::Message{IDS_INT_RANGE, {"1", "254"}}));

    sheet.reader.Controls().SetNumber(IDC_NEW_NODE, 7);
    sheet.reader.Controls().SetChecked(IDC_MAIN, false);
    EXPECT_TRUE(Show(sheet.door));
    EXPECT_EQ(sheet.reader.newNodeId, 7);
    EXPECT_EQ(sheet.Block().options, 0x11);
    EXPECT_TRUE(sheet.OnWrite());
    EXPECT_EQ(sheet.Result(), RDB_IDOK);
    // The door page was the active one, so OnWrite stored it as a leave would have done.
    EXPECT_TRUE(sheet.Block().doorBlockSaved);
    EXPECT_TRUE(link.Done());
}

// A good read must reset the loaded and saved marks. Otherwise parking data or a door block of
// node 5 could be shown for node 6 or written to it.
TEST_F(SheetFixture, ASecondControllerGetsNothingOfTheFirst)
{
    OpenAndRead(5, 0x72);
    EXPECT_TRUE(Show(sheet.door));
    link.Expect("02 05 14", Reply(5, 0x03, "00 00 64 00 0A 03 04"));
    EXPECT_TRUE(Show(sheet.parking));
    EXPECT_TRUE(sheet.Block().parkingLoaded);
    EXPECT_TRUE(sheet.Block().doorBlockSaved);

    // Node 6 has firmware 96: no APB; its door numbers are shown, its APB controls are not.
    Read(6, 0x60, 0x00);
    EXPECT_FALSE(sheet.Block().parkingLoaded);
    EXPECT_FALSE(sheet.Block().doorBlockSaved);
    EXPECT_EQ(sheet.reader.Controls().Text(IDC_FIRMWARE), "F/W Version: 6.00");
    EXPECT_FALSE(sheet.reader.Controls().Checked(IDC_K2_ON_LOSS));
    EXPECT_TRUE(Show(sheet.door));
    EXPECT_FALSE(sheet.door.Controls().Enabled(IDC_W1_DOOR));
    EXPECT_TRUE(Show(sheet.reader));
    // Leaving the door page stored nothing of the APB block, because firmware 96 is below 97; the
    // block stays at its default and is not marked for writing.
    EXPECT_FALSE(sheet.Block().doorBlockSaved);
    EXPECT_EQ(sheet.Block().doorBlock, RDB_DOOR_BLOCK_DEFAULT);
    // The parking page reads again when shown.
    link.Expect("02 06 14", Reply(6, 0x03, "00 00 0A 00 01 15 14"));
    EXPECT_TRUE(Show(sheet.parking));
    EXPECT_EQ(sheet.parking.totalSpaces, 10u);
    // Output 21 cannot be shown: nothing selected, and kept unless one is picked.
    EXPECT_EQ(sheet.parking.Controls().Value(IDC_FULL), -1);
    // The list index equals the output number, so 0x14 selects entry 20, while 0x15 = 21 has no
    // entry.
    EXPECT_EQ(sheet.parking.Controls().Value(IDC_EMPTY), 20);
    EXPECT_TRUE(sheet.SetActivePage(0));
    EXPECT_EQ(sheet.parking.fullOutput, 21);
    EXPECT_TRUE(link.Done());
}

// The typed 9 stays in the control only; newNodeId still holds the number that was read.
TEST_F(SheetFixture, CancelEndsWithoutStoring)
{
    OpenAndRead(5, 0x72);
    sheet.reader.Controls().SetNumber(IDC_NEW_NODE, 9);
    sheet.OnCancel();
    EXPECT_EQ(sheet.Result(), RDB_IDCANCEL);
    EXPECT_EQ(sheet.reader.newNodeId, 5);
}

// The firmware values at which a control or a read appears. Once on, a gate stays on for the
// higher values tested, so neighbouring rows such as 96 and 97 differ in one flag and pin the
// limit.
struct GateCase {
    std::uint8_t firmware;
    bool di1All, autoReset, k2, apb, pulses;
};

TEST_F(SheetFixture, FirmwareGates)
{
    const GateCase cases[] = {
        {0x36, false, false, false, false, false}, {0x37, true, false, false, false, false},
        {0x47, true, true, false, false, false},   {0x48, true, true, true, false, false},
        {96, true, true, true, false, false},      {97, true, true, true, true, false},
        {113, true, true, true, true, false},      {114, true, true, true, true, true},
    };
    sheet.OnInitDialog();
    // One sheet serves all the cases, so each read must also set the controls anew and make the
    // relay page load again.
    for (const GateCase& c : cases) {
        SCOPED_TRACE(int(c.firmware));
        Read(5, c.firmware);
        const DialogControls& r = sheet.reader.Controls();
        EXPECT_EQ(r.Enabled(IDC_DI1_ALL), c.di1All);
        EXPECT_EQ(r.Enabled(IDC_AUTO_RESET), c.autoReset);
        EXPECT_EQ(r.Enabled(IDC_K2_ON_LOSS), c.k2);
        // This box stays disabled for all the firmware values in the table.
        EXPECT_FALSE(r.Enabled(IDC_AUTO_GROUP));
        EXPECT_TRUE(Show(sheet.door));
        EXPECT_EQ(sheet.door.Controls().Enabled(IDC_W1_IN), c.apb);
        // The relay page asks for its links in two halves of 24 bytes, and for the pulses only
        // from firmware 114 on.
        link.Expect("03 05 1B 00", Reply(5, 0x03, "00" + Repeat(0x11, 24)))
            .Expect("03 05 1B 01", Reply(5, 0x03, "00" + Repeat(0x22, 24)));
        if (c.pulses) link.Expect("02 05 63", Reply(5, 0x03, "00 12 34 " + Repeat(0, 14)));
        EXPECT_TRUE(Show(sheet.relay));
        EXPECT_TRUE(sheet.Block().relayLoaded);
        // Pulses come in steps of 10 ms, high byte first: 0x1234 = 4660, times 10 is 46600.
        // Without the pulse read the value stays 0.
        EXPECT_EQ(sheet.relay.pulseMs[0], c.pulses ? 46600u : 0u);
        EXPECT_TRUE(link.Done());
    }
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(SheetFixture, DoorPageStoresOnlyTheBitsItShows)
{
    OpenAndRead(5, 0x72);
    EXPECT_TRUE(Show(sheet.door));
    DialogControls& d = sheet.door.Controls();
    EXPECT_EQ(d.Text(IDC_W1_DOOR), "17");
    EXPECT_TRUE(d.Checked(IDC_W1_IN));
    // The arming bit is inverted: bit 3 set means unchecked. Byte 4 is 0xC0, so W1 is checked;
    // byte 5 is 0x88, so W2 is not.
    EXPECT_TRUE(d.Checked(IDC_W1_ARMING));
    EXPECT_TRUE(d.Checked(IDC_W2_OUT));
    EXPECT_FALSE(d.Checked(IDC_W2_ARMING));
    d.SetChecked(IDC_W1_ARMING, false);
    d.SetNumber(IDC_DOOR_FIRST + 2, 300);
    EXPECT_FALSE(Show(sheet.reader));   // a door number gets the byte's range
    d.SetNumber(IDC_DOOR_FIRST + 2, 44);
    d.SetNumber(IDC_W2_DOOR, 200);
    EXPECT_TRUE(Show(sheet.reader));
    const RdbParameterBlock& b = sheet.Block();
    EXPECT_EQ(b.doorNumber[2], 44);
    // Clearing W1 arming sets bit 3, so 0xC0 becomes 0xC8, and the second byte takes door 200. The
    // other six bytes come back as they were read.
    EXPECT_EQ(b.doorBlock, (std::array<std::uint8_t, 8>{0x11, 200, 19, 20, 0xC8, 0x88, 0, 0}));
}

// A failed page read does not stop the page from being shown; it only leaves its loaded mark off,
// and the next showing asks again. A loaded page sends nothing more.
TEST_F(SheetFixture, ReadingPagesTakeOnlyGoodRepliesAndReadAgainWhilePending)
{
    OpenAndRead(5, 0x72);
    // Codes: short by one byte, then good.
    link.Expect("02 05 1C", Reply(5, 0x03, "00" + Repeat(0x01, 15)));
    EXPECT_TRUE(Show(sheet.help));
    EXPECT_FALSE(sheet.Block().helpLoaded);
    link.Expect("02 05 1C", Reply(5, 0x03, "00 27 0F 00 01 00 02 00 03 00 04 00 05 00 06 00 07"));
    EXPECT_TRUE(Show(sheet.reader));
    EXPECT_TRUE(Show(sheet.help));
    EXPECT_TRUE(sheet.Block().helpLoaded);
    // Four linkage codes come first, then four help codes, two bytes each: 0x270F = 9999 is the
    // first, and the last pair is help code 4.
    EXPECT_EQ(sheet.help.Controls().Text(IDC_LINK_CODE_FIRST), "9999");
    EXPECT_EQ(sheet.help.Controls().Text(IDC_HELP_CODE_FIRST + 3), "7");
    EXPECT_TRUE(Show(sheet.reader));   // loaded: no read again
    EXPECT_TRUE(Show(sheet.help));

    // Days: Tuesday fails; the other six are taken, the group is not loaded.
    for (int day = 0; day < 7; ++day) {
        const std::string req = "04 05 18 " + Byte(static_cast<unsigned>(day)) + " 01";
        if (day == 2) link.Expect(req, Reply(5, 0x02));
        else link.Expect(req, Reply(5, 0x03, "00 05 A0" + std::string(" ") + Repeat(0, 22) + " " + Repeat(10, 12) + " " + Repeat(0x83, 12)));
    }
    EXPECT_TRUE(Show(sheet.daily));
    EXPECT_FALSE(sheet.Block().dailyLoaded);
    // Times are minutes of the day: 0x05A0 = 1440, shown as 24:00. Tuesday, which failed, keeps
    // its zeros.
    EXPECT_EQ(sheet.daily.days[0].triggerTime[0], 1440);
    EXPECT_EQ(sheet.daily.days[2].triggerTime[0], 0);
    EXPECT_EQ(sheet.daily.Controls().Text(IDC_TIME_LABEL_FIRST), "24:00");
    EXPECT_EQ(sheet.daily.Controls().Text(IDC_SECONDS_LABEL_FIRST), "010");
    EXPECT_TRUE(sheet.daily.Controls().Checked(IDC_ROW_K_FIRST + 3));
    EXPECT_FALSE(sheet.daily.Controls().Checked(IDC_ROW_K_FIRST + 2));
    // Unchecking K4 keeps the bits no box shows.
    sheet.daily.Controls().SetChecked(IDC_ROW_K_FIRST + 3, false);
    EXPECT_TRUE(Show(sheet.reader));
    // 0x83 has bits 7, 1 and 0 set. The K4 box is bit 7, so clearing it leaves 0x03; rebuilding
    // the byte from the boxes alone would lose those low bits.
    EXPECT_EQ(sheet.daily.days[0].outputSelection[0], 0x03);

    // DI: K seconds only while DI 1 is shown, range-checked also when the input changes.
    link.Expect("02 05 17", Reply(5, 0x03, "00" + Repeat(0x0F, 20) + " 05 06 07 08 09"));
    EXPECT_TRUE(Show(sheet.diOpen));
    DialogControls& di = sheet.diOpen.Controls();
    EXPECT_EQ(di.Text(IDC_K_SECONDS_FIRST), "005");
    EXPECT_TRUE(di.Enabled(IDC_K_SECONDS_FIRST));
    // 256 does not fit the byte. The list has already moved to entry 1 when the handler runs, so a
    // refusal has to set it back to 0 to match the input still shown.
    di.SetText(IDC_K_SECONDS_FIRST, "256");
    di.SetValue(IDC_DI, 1);
    sheet.diOpen.OnSelendokInput();
    EXPECT_EQ(sheet.diOpen.shownInput, 0);
    EXPECT_EQ(di.Value(IDC_DI), 0);
    di.SetText(IDC_K_SECONDS_FIRST, "100");
    di.SetChecked(IDC_DI_K_FIRST, true);
    di.SetValue(IDC_DI, 1);
    sheet.diOpen.OnSelendokInput();
    EXPECT_FALSE(di.Enabled(IDC_K_SECONDS_FIRST));
    EXPECT_EQ(sheet.diOpen.table[20], 100);
    // The first K box is bit 4, so 0x0F becomes 0x1F. The change of input stored this for the
    // input being left, along with the 100 seconds in byte 20.
    EXPECT_EQ(sheet.diOpen.table[2], 0x1F);
    // The prompt seconds, byte 24, are checked while the second input is shown too, unlike the K
    // seconds.
    di.SetText(IDC_PROMPT_SECONDS, "300");
    EXPECT_FALSE(Show(sheet.reader));
    di.SetText(IDC_PROMPT_SECONDS, "3");
    EXPECT_TRUE(Show(sheet.reader));
    EXPECT_EQ(sheet.diOpen.table[24], 3);

    // Parking: 5001 cars inside is refused.
    link.Expect("02 05 14", Reply(5, 0x03, "00 00 64 00 0A 03 04"));
    EXPECT_TRUE(Show(sheet.parking));
    sheet.parking.Controls().SetNumber(IDC_INSIDE, 5001);
    EXPECT_FALSE(Show(sheet.reader));
    EXPECT_TRUE(link.Done());
}

TEST_F(SheetFixture, ClearRecordsSendsDelall)
{
    OpenAndRead(5, 0x72);
    // Only reply code 01 counts as done. The second reply is 03, so the two calls together give
    // one message.
    link.Expect("08 05 2D 44 45 4C 41 4C 4C", Reply(5, 0x01)).Expect("08 05 2D 44 45 4C 41 4C 4C", Reply(5, 0x03));
    sheet.reader.OnClearRecords();
    sheet.reader.OnClearRecords();
    EXPECT_EQ(host.MessageIds(), (std::vector<int>{IDS_COMM_ERROR}));
}

} // namespace
