// The door controller's write-back over a scripted link, byte for byte, direct and relayed:
// which requests follow which pages shown, the renumber's line, notice and poll flag, the
// first refusal, link block 0, the clock's year and the pulse times.

#include "server/tools/door/RdbWriteBack.h"

#include "server/app/CommandIds.h"
#include "server/dialogs/AppendUpdateNodeLine.h"
#include "server/dialogs/ToolStrings.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TestEnv.h"
#include "tests/tools/door/RdbTestSupport.h"

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace rdbpage;
using mcutest::Ack;
using mcutest::Byte;
using mcutest::Reply;
using mcutest::Repeat;
using rdbtest::Relayed;

namespace {

// Length, node, code, then second, minute, hour, weekday, day, month and year. The length counts
// the bytes after it. Weekdays count from Sunday as 1, so Tuesday is 3, and the year goes as its
// last two digits: 24 = 0x18.
const std::string CLOCK_2024 = "09 05 28 0F 1E 0E 03 05 03 18";   // 14:30:15, Tuesday 5.3.2024
const std::string DOORS = "01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10";

// The expected parameter write. Its 0x19 = 25 counted bytes hold a single 00 between the door
// numbers and options2, where the read reply has the firmware and the marker. It stays addressed
// to node 5 even when newNode differs, since the new number travels inside this very request.
std::string Parameters(unsigned newNode, const std::string& options = "91", const std::string& options2 = "01")
{
    return "19 05 20 " + Byte(newNode) + " 03 " + options + " 0F 81 " + DOORS + " 00 " + options2;
}

// Each test scripts the link in the order the sheet will ask: Read() opens the sheet and loads
// node 5, showing pages uses up their reads, then the expected writes are queued and Run()
// performs them. The helpers take requests in direct form and wrap them when form is 0, so one
// script serves both network forms.
struct WriteBackFixture : rdbtest::SheetFixture {
    testsupport::TestEnv env;
    platform::FakeClock clock{{2024, 3, 5, 14, 30, 15, 0, 3}};
    std::vector<std::uint32_t> notices;
    std::array<std::int32_t, 256> pollNode{};

    WriteBackFixture()
    {
        // The UpdateNode line is written into this folder, so it must exist before a run.
        std::filesystem::create_directories(env.DataDir());
        pollNode.fill(1);
    }
    // A direct request and its acknowledgement, in the form of the fixture's network form.
    void Expect(const std::string& direct, bool ack = true)
    {
        if (form != 0) {
            link.Expect(direct, ack ? Ack(5) : Reply(5, 0x02));
            return;
        }
        // Relaying adds three bytes to what the length counts: 09, 47 and the direct request's own
        // length byte. So 0x19 becomes 0x1C.
        auto d = testsupport::FromHex(direct);
        link.Expect(Byte(d[0] + 3u) + " 09 47 " + direct, ack ? Relayed(5, 0x01) : Relayed(5, 0x02));
    }
    void Read()
    {
        if (form == 0) {
            // In form 0 opening the sheet already sends a request, so its reply is queued before
            // OnInitDialog. Entry 9 is the one set among the 64 (0x40) asked for, and the later
            // requests are relayed through 09.
            std::vector<std::uint8_t> types(64, 0);
            types[9] = 1;
            link.Expect("04 FF 29 00 40", Reply(255, 0x03, testsupport::ToHex(types)));
            sheet.OnInitDialog();
            Nol().SetNumber(rdbnol::IDC_NODE, 5);
            link.Expect("05 09 47 02 05 12", Relayed(5, 0x03, rdbtest::Parameters(5, 0x72)))
                .Expect("05 09 47 02 05 5A", Relayed(5, 0x03, rdbtest::APB));
            sheet.nol.OnRead();
        } else {
            OpenAndRead(5, 0x72);
        }
    }
    // A page read's reply in the fixture's form.
    void ExpectRead(const std::string& direct, const std::string& dataHex)
    {
        if (form != 0) {
            link.Expect(direct, Reply(5, 0x03, dataHex));
            return;
        }
        auto d = testsupport::FromHex(direct);
        link.Expect(Byte(d[0] + 3u) + " 09 47 " + direct, Relayed(5, 0x03, dataHex));
    }
    bool Run()
    {
        EXPECT_TRUE(sheet.OnWrite());
        RdbWriteBack wb(sheet, clock, env.DataDir().string(), [this](std::uint32_t w) { notices.push_back(w); },
                        pollNode);
        EXPECT_TRUE(wb.Due());
        return wb.Run();
    }
    std::string UpdateNodeText() const
    {
        // Binary mode keeps the CR LF pairs that the tests compare.
        std::ifstream in(UpdateNodePath(env.DataDir().string()), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void ShowAllGroups()
    {
        // Replies are queued just ahead of the page that asks for them: door asks nothing, help
        // 1C, relay 1B and 63, daily 18 for seven days, diOpen 17, parking 14. The first 00 of
        // each reply is not part of what is later written back.
        EXPECT_TRUE(Show(sheet.door));
        ExpectRead("02 05 1C", "00 27 0F 00 01 00 02 00 03 00 04 00 05 00 06 00 07");
        EXPECT_TRUE(Show(sheet.help));
        ExpectRead("03 05 1B 00", "00" + Repeat(0x1F, 24));
        ExpectRead("03 05 1B 01", "00" + Repeat(0x2F, 24));
        ExpectRead("02 05 63", "00 12 34 " + Repeat(0, 14));
        EXPECT_TRUE(Show(sheet.relay));
        sheet.relay.Controls().SetNumber(IDC_PULSE_FIRST + 1, 1005);
        // The K-1 box of reader 1 unchecked: bits 0..3 of its third byte stay.
        sheet.relay.Controls().SetChecked(IDC_K_FIRST, false);
        for (int day = 0; day < 7; ++day)
            ExpectRead("04 05 18 " + Byte(static_cast<unsigned>(day)) + " 01", "00 01 02" + std::string(" ") + Repeat(0, 46));
        EXPECT_TRUE(Show(sheet.daily));
        ExpectRead("02 05 17", "00" + Repeat(0x0F, 25));
        EXPECT_TRUE(Show(sheet.diOpen));
        ExpectRead("02 05 14", "00 00 64 00 0A 03 04");
        EXPECT_TRUE(Show(sheet.parking));
    }
};

TEST_F(WriteBackFixture, ReadThenWriteSendsTheClockAndTheParametersDirectAndRelayed)
{
    // Both passes share the link, the host and the data folder, so their traces add up to two
    // lines and two notices.
    for (int f : {1, 0}) {
        SCOPED_TRACE(f);
        form = f;
        Read();
        Expect(CLOCK_2024);
        Expect(Parameters(5));
        EXPECT_TRUE(Run());
        EXPECT_TRUE(link.Done());
        if (f == 0) {
            EXPECT_EQ(link.log.back(), "1C 09 47 19 05 20 05 03 91 0F 81 " + DOORS + " 00 01");
            EXPECT_EQ(UpdateNodeText(), "CTL:005 to 005\r\nCTL:005 to 005\r\n");
        }
        Reopen();
    }
    EXPECT_EQ(notices, (std::vector<std::uint32_t>{1, 1}));
    EXPECT_TRUE(pollNode[5]);
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(WriteBackFixture, AllGroupsInOrderWithBigEndianTimesAndTheBitsNoBoxShows)
{
    for (int f : {1, 0}) {
        SCOPED_TRACE(f);
        form = f;
        Read();
        ShowAllGroups();
        EXPECT_TRUE(Show(sheet.reader));
        // The writes have an order of their own, not that of the pages: clock first, parameters
        // last. The parameters carry the node's number, so everything before them reaches the
        // controller under the old one.
        Expect(CLOCK_2024);
        Expect("12 05 30 27 0F 00 01 00 02 00 03 00 04 00 05 00 06 00 07");
        // The third byte, 0x1F, loses bit 4 to the unchecked box and keeps bits 0 to 3: 0x0F.
        Expect("1B 05 24 00 1F 1F 0F " + Repeat(0x1F, 21));
        Expect("1B 05 24 01 " + Repeat(0x2F, 24));
        Expect("13 05 62 12 34 00 64 " + Repeat(0, 12) + " 00");   // 46600 ms -> 4660; 1005 -> 100
        for (int day = 0; day < 7; ++day)
            Expect("34 05 34 " + Byte(static_cast<unsigned>(day)) + " 01 01 02 " + Repeat(0, 46));
        Expect("1B 05 35 " + Repeat(0x0F, 25));
        // One reply, 00 64 00 0A 03 04, goes back as two requests: its first two bytes here, the
        // other four in the next.
        Expect("04 05 38 00 64");
        Expect("06 05 39 00 0A 03 04");
        // 11, 12 and the flags C0 88 match the read; doors 19 and 20 go out as 13 14 although the
        // reply had zeros there.
        Expect("0A 05 59 11 12 13 14 C0 88 00 00");
        Expect(Parameters(5));
        EXPECT_TRUE(Run());
        EXPECT_TRUE(link.Done());
        Reopen();
    }
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(WriteBackFixture, RenumberClearsTheOldPollFlagOutsideFormZero)
{
    for (int f : {1, 0}) {
        SCOPED_TRACE(f);
        form = f;
        pollNode.fill(1);
        Read();
        sheet.reader.Controls().SetNumber(IDC_NEW_NODE, 7);
        Expect(CLOCK_2024);
        Expect(Parameters(7));
        EXPECT_TRUE(Run());
        // A changed number clears the old flag, except in form 0; the flag of node 7 stays as it
        // was.
        EXPECT_EQ(pollNode[5], f == 0 ? 1 : 0);
        EXPECT_EQ(pollNode[7], 1);
        Reopen();
    }
    EXPECT_EQ(UpdateNodeText(), "CTL:005 to 007\r\nCTL:005 to 007\r\n");
    EXPECT_EQ(notices, (std::vector<std::uint32_t>{1, 1}));
}

TEST_F(WriteBackFixture, TheFirstRefusalStopsAfterTheLineAndNoFlagChanges)
{
    Read();
    sheet.reader.Controls().SetNumber(IDC_NEW_NODE, 7);
    // The clock is the first request, and nothing is queued behind it. The line is in the file
    // before it goes out, which is why it is found although the controller never received the new
    // number.
    Expect(CLOCK_2024, false);
    EXPECT_FALSE(Run());
    EXPECT_TRUE(link.Done());
    EXPECT_EQ(host.MessageIds(), (std::vector<int>{IDS_COMM_ERROR}));
    EXPECT_EQ(UpdateNodeText(), "CTL:005 to 007\r\n");
    EXPECT_EQ(pollNode[5], 1);
}

TEST_F(WriteBackFixture, LinkBlockZeroIsNotExaminedAndOnlySilenceIsReportedAtTheEnd)
{
    // A refused block 0 passes without a message. If it stays unanswered, the remaining writes
    // still go out, and Run reports the error and returns false.
    for (bool silent : {false, true}) {
        SCOPED_TRACE(silent);
        host.messages.clear();
        Read();
        ExpectRead("03 05 1B 00", "00" + Repeat(0, 24));
        ExpectRead("03 05 1B 01", "00" + Repeat(0, 24));
        ExpectRead("02 05 63", "00" + Repeat(0, 16));
        EXPECT_TRUE(Show(sheet.relay));
        Expect(CLOCK_2024);
        if (silent) link.Expect("1B 05 24 00 " + Repeat(0, 24));
        else Expect("1B 05 24 00 " + Repeat(0, 24), false);
        Expect("1B 05 24 01 " + Repeat(0, 24));
        Expect("13 05 62 " + Repeat(0, 17));
        Expect(Parameters(5));
        EXPECT_EQ(Run(), !silent);
        EXPECT_TRUE(link.Done());
        EXPECT_EQ(host.MessageIds(), silent ? std::vector<int>{IDS_COMM_ERROR} : std::vector<int>{});
        Reopen();
    }
}

TEST_F(WriteBackFixture, BelowFirmware114PulseTimesGoOutOnlyWhenTyped)
{
    // Firmware 0x71 = 113 is read step by step here because Read() is fixed at 114. At 113 the
    // relay page does not ask for the pulse times (63), so none go back unless one is typed.
    for (bool typed : {false, true}) {
        SCOPED_TRACE(typed);
        sheet.OnInitDialog();
        Nol().SetNumber(rdbnol::IDC_NODE, 5);
        link.Expect("02 05 12", Reply(5, 0x03, rdbtest::Parameters(5, 0x71)))
            .Expect("02 05 5A", Reply(5, 0x03, rdbtest::APB));
        sheet.nol.OnRead();
        ExpectRead("03 05 1B 00", "00" + Repeat(0, 24));
        ExpectRead("03 05 1B 01", "00" + Repeat(0, 24));
        EXPECT_TRUE(Show(sheet.relay));
        if (typed) sheet.relay.Controls().SetNumber(IDC_PULSE_FIRST + 7, 600000);
        Expect(CLOCK_2024);
        Expect("1B 05 24 00 " + Repeat(0, 24));
        Expect("1B 05 24 01 " + Repeat(0, 24));
        // Seven untouched times fill 14 zero bytes; the eighth is 600000 / 10 = 60000 = EA 60.
        if (typed) Expect("13 05 62 " + Repeat(0, 14) + " EA 60 00");
        Expect(Parameters(5));
        EXPECT_TRUE(Run());
        EXPECT_TRUE(link.Done());
        Reopen();
    }
}

TEST_F(WriteBackFixture, YearByteAndAnUnwritableLineSendNothing)
{
    clock.Set({1999, 12, 31, 23, 59, 58, 0, 6});
    Read();
    // 1999 goes as 99 = 0x63, and Friday is 6.
    Expect("09 05 28 3A 3B 17 06 1F 0C 63");
    Expect(Parameters(5));
    EXPECT_TRUE(Run());
    EXPECT_TRUE(link.Done());

    // The data folder is a file: no line, nothing sent, no notice.
    Reopen();
    Read();
    notices.clear();
    EXPECT_TRUE(sheet.OnWrite());
    const auto file = env.DataDir() / "plain";
    std::ofstream(file) << "x";
    // Built by hand because Run() uses the good folder. No write is queued after the read, so the
    // run has to stop before the clock.
    RdbWriteBack wb(sheet, clock, file.string(), [this](std::uint32_t w) { notices.push_back(w); }, pollNode);
    EXPECT_FALSE(wb.Run());
    EXPECT_TRUE(link.Done());
    EXPECT_TRUE(notices.empty());
    EXPECT_EQ(host.MessageIds(), (std::vector<int>{IDS_CANNOT_WRITE_FILE}));
}

TEST_F(WriteBackFixture, CancelOrNoReadIsNotDue)
{
    sheet.OnInitDialog();
    EXPECT_FALSE(sheet.OnWrite());   // disabled before a good read
    RdbWriteBack unread(sheet, clock, env.DataDir().string(), {}, pollNode);
    EXPECT_FALSE(unread.Due());
    // Named through the base because the fixture's own Read() hides it.
    SheetFixture::Read(5, 0x72);
    sheet.OnCancel();
    EXPECT_FALSE(unread.Due());
    EXPECT_FALSE(std::filesystem::exists(UpdateNodePath(env.DataDir().string())));
}

} // namespace
