// The I/O point editor's logic over a scripted link: the scan stops and starts around each
// action, the record both ways, range errors, and the .mio save and load.

#include "server/tools/network/CMcuDDC.h"

#include "tests/support/RecordingDialogHost.h"
#include "tests/support/ScriptedLink.h"
#include "tests/support/TestEnv.h"
#include "tests/support/McuTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using namespace mcuddc;
using mcutest::Ack;
using mcutest::Byte;
using mcutest::Hex;
using mcutest::Reply;
using testsupport::ScriptedLink;

namespace {

// Kind 1 (DO), point 7, maintenance 1000 h, run 258 h, "PUMP", 5 s / 6 s, count 3, limit 500,
// switches 0x45.
const std::string RECORD = "01 00 07 00 00 00 03 E8 01 02 50 55 4D 50 00 00 00 00 00 00 00 00 00 00 00 00 "
                           "05 06 00 03 01 F4 00 00 45 00 00 00 00 00";

std::string ReadReq(std::uint8_t node, unsigned point)
{
    return "04 " + Byte(node) + " 22 01 " + Byte(point);
}

std::string WriteReq(std::uint8_t node, unsigned point, const std::string& record)
{
    return "2C " + Byte(node) + " 42 01 " + Byte(point) + " " + record;
}

std::string PointReply(std::uint8_t node, const std::string& record = RECORD)
{
    return Reply(node, 0x03, record);
}

std::vector<std::uint8_t> RecordFor(unsigned p)
{
    std::vector<std::uint8_t> r(IO_POINT_RECORD_SIZE, 0);
    r[0] = static_cast<std::uint8_t>(p % 5);
    r[2] = static_cast<std::uint8_t>(p);
    r[10] = 'P';
    r[11] = static_cast<std::uint8_t>('0' + p % 10);
    r[34] = static_cast<std::uint8_t>(p);
    return r;
}

struct DdcFixture : ::testing::Test {
    testsupport::TestEnv env;
    ScriptedLink link;
    RecordingDialogHost host;
    mcutest::RecordingSleeper sleeper;
    CMcuDDC dlg{link, host, {5, 1, 9, 1, 100}, sleeper};
    std::vector<std::pair<int, int>> bar;

    void SetUp() override
    {
        link.Expect(ReadReq(9, 0), PointReply(9));
        dlg.OnInitDialog();
        dlg.Progress().sink = [this](int v, int m) { bar.emplace_back(v, m); };
        std::filesystem::create_directories(env.DataDir());
    }
    DialogControls& C() { return dlg.Controls(); }
    std::filesystem::path Path(const char* name) const { return env.DataDir() / name; }
    static std::string Contents(const std::filesystem::path& p)
    {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
};

TEST_F(DdcFixture, OpeningReadsPoint0WithoutStoppingTheScan)
{
    EXPECT_EQ(link.log, std::vector<std::string>{"04 09 22 01 00"});
    EXPECT_EQ(C().Items(IDC_318), (std::vector<std::string>{"05:318", "09:318"}));
    EXPECT_EQ(C().Value(IDC_318), 1);
    EXPECT_EQ(C().Items(IDC_KIND), (std::vector<std::string>{"DI", "DO", "AI", "AO", "537E"}));
    EXPECT_EQ(C().Value(IDC_KIND), 1);
    EXPECT_EQ(C().Text(IDC_NAME), "PUMP");
    EXPECT_EQ(C().Text(IDC_MAINTENANCE_HOURS), "1000");
    EXPECT_EQ(C().Text(IDC_RUN_HOURS), "258");
    EXPECT_EQ(C().Text(IDC_RUN_COUNT), "3");
    EXPECT_EQ(C().Text(IDC_MAINTENANCE_COUNT), "500");
    EXPECT_EQ(C().Text(IDC_MIN_RUN_SECONDS), "5");
    EXPECT_EQ(C().Text(IDC_MIN_STOP_SECONDS), "6");
    // 0x45: MANU, ON, no message on change, delay YES.
    EXPECT_TRUE(C().Checked(IDC_MANUAL));
    EXPECT_FALSE(C().Checked(IDC_AUTO));
    EXPECT_TRUE(C().Checked(IDC_ON));
    EXPECT_FALSE(C().Checked(IDC_MESSAGE_YES));
    EXPECT_TRUE(C().Checked(IDC_MESSAGE_NO));
    EXPECT_TRUE(C().Checked(IDC_DELAY_YES));
}

TEST_F(DdcFixture, Choosing318StartsTheOldBeforeStoppingTheNew)
{
    C().SetValue(IDC_318, 0);
    link.Expect("02 09 2F").Expect(ReadReq(5, 0), PointReply(5)).Expect("02 05 30").Expect(ReadReq(5, 0), PointReply(5));
    dlg.OnMcuChange();
    EXPECT_TRUE(link.Done());
    EXPECT_EQ(dlg.Chosen318(), 5);
    link.Expect("02 05 2F");
    dlg.DestroyWindow();
    dlg.DestroyWindow();   // once, however the dialog closes
    EXPECT_TRUE(link.Done());
}

TEST_F(DdcFixture, WritingPoint7UnchangedSendsTheRecordAsRead)
{
    link.Expect(ReadReq(9, 7), PointReply(9));
    dlg.SetPoint(7);
    link.Expect("02 09 30").Expect(WriteReq(9, 7, RECORD), Ack(9)).Expect(ReadReq(9, 7), PointReply(9)).Expect("02 09 2F");
    dlg.OnWrite();
    EXPECT_TRUE(link.Done());
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(DdcFixture, SettingThePointReadsItEvenToTheSameText)
{
    link.Expect(ReadReq(9, 0), PointReply(9)).Expect(ReadReq(9, 255), PointReply(9));
    dlg.SetPoint(0);
    dlg.SetPoint(255);
    // Typed 300: the field becomes 0 and point 0 is read.
    C().SetText(IDC_POINT, "300");
    link.Expect(ReadReq(9, 0), PointReply(9)).Expect(ReadReq(9, 0), PointReply(9));
    dlg.OnPointChange();
    EXPECT_EQ(C().Text(IDC_POINT), "0");
    C().SetText(IDC_POINT, "abc");   // no number: 0
    dlg.OnPointChange();
    EXPECT_TRUE(link.Done());
}

TEST_F(DdcFixture, NamesKindsAndSwitchesAsWritten)
{
    struct Case {
        std::string name;
        std::string nameBytes;   // 16 bytes
    };
    const Case cases[] = {
        {"ABCDEFGHIJKLMNOPQ", "41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50"},
        {"ABC", "41 42 43 00 00 00 00 00 00 00 00 00 00 00 00 00"},
        {"大門", "A4 6A AA F9 00 00 00 00 00 00 00 00 00 00 00 00"},
        // 17 CP950 bytes: the last character would be split, so it goes.
        {"A大大大大大大大大", "41 A4 6A A4 6A A4 6A A4 6A A4 6A A4 6A A4 6A 00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        C().SetText(IDC_NAME, c.name);
        C().SetValue(IDC_KIND, 4);
        C().SetChecked(IDC_MANUAL, false);
        C().SetChecked(IDC_ON, false);
        C().SetChecked(IDC_MESSAGE_YES, true);
        C().SetChecked(IDC_DELAY_YES, false);
        const std::string record = "04 00 00 00 00 00 03 E8 01 02 " + c.nameBytes + " 05 06 00 03 01 F4 00 00 10 00 00 00 00 00";
        link.Expect("02 09 30").Expect(WriteReq(9, 0, record), Ack(9)).Expect(ReadReq(9, 0)).Expect("02 09 2F");
        host.messages.clear();
        dlg.OnWrite();
        EXPECT_EQ(host.MessageIds(), std::vector<int>{IDS_COMM_ERROR});   // the read-back failed
        EXPECT_EQ(C().Text(IDC_NAME), c.name);                           // the controls keep theirs
    }
    EXPECT_TRUE(link.Done());
    const std::string kind9 = "09 00 07" + RECORD.substr(8);
    link.Expect(ReadReq(9, 7), PointReply(9, kind9));
    dlg.SetPoint(7);
    EXPECT_EQ(C().Value(IDC_KIND), -1);   // shown as none, written back as read
    link.Expect("02 09 30").Expect(WriteReq(9, 7, kind9), Ack(9)).Expect(ReadReq(9, 7), PointReply(9, kind9)).Expect("02 09 2F");
    dlg.OnWrite();
    EXPECT_TRUE(link.Done());
}

TEST_F(DdcFixture, ARangeErrorSendsNothing)
{
    struct Case {
        int control;
        const char* text;
        std::vector<std::string> bounds;
    };
    const Case cases[] = {{IDC_RUN_HOURS, "70000", {"0", "65535"}},
                          {IDC_MAINTENANCE_COUNT, "-1", {"0", "65535"}},
                          {IDC_MIN_RUN_SECONDS, "256", {"0", "255"}},
                          {IDC_MIN_STOP_SECONDS, "", {"0", "255"}}};
    for (const Case& c : cases) {
        const std::string before = C().Text(c.control);
        C().SetText(c.control, c.text);
        host.messages.clear();
        dlg.OnWrite();
        EXPECT_EQ(host.messages, (std::vector<RecordingDialogHost::Message>{{IDS_INT_RANGE, c.bounds}}));
        C().SetText(c.control, before);
    }
    EXPECT_EQ(link.log.size(), 1u);
}

TEST_F(DdcFixture, AShortPointReplyIsAFailedRead)
{
    link.Expect(ReadReq(9, 3), Reply(9, 0x03, RECORD.substr(0, RECORD.size() - 3)))   // 39 bytes
        .Expect(ReadReq(9, 4), Reply(9, 0x01, RECORD))
        .Expect(ReadReq(9, 5));
    C().SetText(IDC_NAME, "kept");
    dlg.SetPoint(3);
    dlg.SetPoint(4);
    dlg.SetPoint(5);
    EXPECT_EQ(host.MessageIds(), (std::vector<int>{IDS_COMM_ERROR, IDS_COMM_ERROR, IDS_COMM_ERROR}));
    EXPECT_EQ(C().Text(IDC_NAME), "kept");
    EXPECT_TRUE(link.Done());
}

TEST_F(DdcFixture, SaveThenLoadCarriesAll256Points)
{
    std::string image;
    for (unsigned p = 0; p < IO_POINTS; ++p) {
        const auto r = RecordFor(p);
        image.append(r.begin(), r.end());
        // Point 40 answers on its third attempt.
        if (p == 40) link.Expect(ReadReq(9, p)).Expect(ReadReq(9, p), Reply(9, 0x02));
        link.Expect(ReadReq(9, p), PointReply(9, Hex(r)));
    }
    const auto path = Path("a.mio");
    host.nextFileNames.push_back(path.string());
    dlg.OnSaveFile();
    EXPECT_TRUE(link.Done());
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(Contents(path), image);
    EXPECT_EQ(sleeper.waits, (std::vector<int>{50, 50}));
    EXPECT_EQ(bar.size(), 257u);
    EXPECT_EQ(bar.back(), (std::pair{256, 256}));

    // The load sends each record as stored: record 9 says point 3 in byte 2, it goes as 9.
    image[9 * 40 + 2] = 3;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << image;
    for (unsigned p = 0; p < IO_POINTS; ++p) {
        auto r = RecordFor(p);
        if (p == 9) r[2] = 3;
        if (p == 100) link.Expect(WriteReq(9, p, Hex(r)), Reply(9, 0x01, "00"));   // ACK with data: again
        link.Expect(WriteReq(9, p, Hex(r)), Ack(9));
    }
    host.nextFileNames.push_back(path.string());
    dlg.OnDownload();
    EXPECT_TRUE(link.Done());
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(DdcFixture, ASaveThatFailsKeepsTheOldFile)
{
    const auto path = Path("old.mio");
    std::ofstream(path, std::ios::binary) << "old contents";
    for (unsigned p = 0; p < 17; ++p) link.Expect(ReadReq(9, p), PointReply(9, Hex(RecordFor(p))));
    for (int i = 0; i < 5; ++i) link.Expect(ReadReq(9, 17));
    host.nextFileNames.push_back(path.string());
    dlg.OnSaveFile();
    EXPECT_TRUE(link.Done());
    EXPECT_EQ(host.MessageIds(), std::vector<int>{IDS_COMM_ERROR});
    EXPECT_EQ(Contents(path), "old contents");
    EXPECT_EQ(bar.back(), (std::pair{18, 256}));   // 18 steps
    // A new path that fails leaves no file.
    for (int i = 0; i < 5; ++i) link.Expect(ReadReq(9, 0));
    host.nextFileNames.push_back(Path("new.mio").string());
    dlg.OnSaveFile();
    EXPECT_FALSE(std::filesystem::exists(Path("new.mio")));
    // A folder that takes no file: 10009 before any request.
    host.nextFileNames.push_back((env.DataDir() / "none" / "x.mio").string());
    dlg.OnSaveFile();
    EXPECT_TRUE(link.Done());
    EXPECT_EQ(host.MessageIds(), (std::vector<int>{IDS_COMM_ERROR, IDS_COMM_ERROR, IDS_CANNOT_OPEN_FILE}));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(env.DataDir()), {}), 1);   // no probe left
}

TEST_F(DdcFixture, ALoadOfAShortFileSendsNothingAndARefusedPointStops)
{
    const auto path = Path("short.mio");
    std::ofstream(path, std::ios::binary) << std::string(10239, '\0');
    host.nextFileNames.push_back(path.string());
    dlg.OnDownload();
    EXPECT_EQ(host.MessageIds(), std::vector<int>{IDS_CANNOT_OPEN_FILE});
    std::ofstream(path, std::ios::binary | std::ios::trunc) << std::string(10240, '\0');
    const std::string zero = mcutest::Repeat(0, 40);
    link.Expect(WriteReq(9, 0, zero), Ack(9));
    for (int i = 0; i < 5; ++i) link.Expect(WriteReq(9, 1, zero), Reply(9, 0x02));
    host.nextFileNames.push_back(path.string());
    dlg.OnDownload();
    EXPECT_TRUE(link.Done());
    EXPECT_EQ(host.MessageIds(), (std::vector<int>{IDS_CANNOT_OPEN_FILE, IDS_COMM_ERROR}));
}

TEST(CMcuDDC, NoListed318SendsNothing)
{
    ScriptedLink link;
    RecordingDialogHost host;
    mcutest::RecordingSleeper sleeper;
    CMcuDDC dlg{link, host, {0, 1, 100}, sleeper};
    host.nextFileNames = {"a.mio", "b.mio"};
    dlg.OnInitDialog();
    for (int id : {IDC_DOWNLOAD, IDC_WRITE, IDC_SAVE}) EXPECT_FALSE(dlg.Controls().Enabled(id));
    dlg.OnWrite();
    dlg.OnSaveFile();
    dlg.OnDownload();
    dlg.OnMcuChange();
    dlg.DestroyWindow();
    EXPECT_TRUE(link.log.empty());
    EXPECT_TRUE(host.messages.empty());
}

} // namespace
