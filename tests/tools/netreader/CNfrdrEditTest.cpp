// The network-reader editor's logic over a scripted link: the parameter and status decoders
// direct and relayed, the read, the ten writes and the switches byte for byte in forms 0 and 2,
// what a refusal stops, and the ranges checked before anything is sent.

#include "server/tools/netreader/CNfrdrEdit.h"

#include "protocol/NetworkForm.h"
#include "tests/support/RecordingDialogHost.h"
#include "server/dialogs/ToolStrings.h"
#include "tests/support/ScriptedLink.h"
#include "tests/support/McuTestSupport.h"

#include <gtest/gtest.h>

using namespace nfrdr;
using mcutest::Byte;
using mcutest::Repeat;
using mcutest::Reply;
using testsupport::ScriptedLink;

namespace {

// The reader's 33 parameter bytes: door 3, options 0x91, door-open 5 s, bell 3 s, device 2 s,
// arming delay 10 s, alarm delay 0.5 s, offset 0x1234, password 01234 (the sixth nibble F).
std::string Params(unsigned node, unsigned kind = 7)
{
    return "00 " + Byte(node) + " " + Byte(kind) + " 03 91 01 F4 01 2C 00 C8 03 E8 00 32 12 34 " + Repeat(0xEE, 13) +
           " 01 23 4F";
}

// Relayed: [LEN][inner LEN][DID][code][data].
std::string Relayed(unsigned node, const std::string& data, std::uint8_t code = 0x03)
{
    const auto n = testsupport::FromHex(data).size();
    return Byte(n + 5) + " " + Byte(n + 4) + " " + Byte(node) + " " + Byte(code) + (data.empty() ? "" : " " + data);
}

const std::string QUIET = "00 00 00 00 00 50";   // door closed, output off, disarmed

ToolReply ReplyOf(const std::string& hex, bool relayed)
{
    std::array<std::uint8_t, REQUEST_BUFFER_SIZE> buf{};
    const auto bytes = testsupport::FromHex(hex);
    std::copy(bytes.begin(), bytes.end(), buf.begin());
    return ToolReply(buf, !bytes.empty(), relayed);
}

TEST(NfrdrParameters, DecodedDirectAndRelayedOnlyWhenAll33BytesAndKind7Came)
{
    for (bool relayed : {false, true}) {
        const auto p = DecodeNfrdrParameters(ReplyOf(relayed ? Relayed(12, Params(12)) : Reply(12, 0x03, Params(12)), relayed));
        ASSERT_TRUE(p) << relayed;
        EXPECT_EQ(p->node, 12);
        EXPECT_EQ(p->door, 3);
        EXPECT_EQ(p->options, 0x91);
        EXPECT_EQ(p->times, (std::array<std::uint16_t, 5>{500, 300, 200, 1000, 50}));
        EXPECT_EQ(p->cardOffset, 0x1234);
        EXPECT_EQ(p->password, 1234u);
    }
    // The code is not examined.
    EXPECT_TRUE(DecodeNfrdrParameters(ReplyOf(Reply(12, 0x01, Params(12)), false)));

    const std::string full = Params(12);
    const std::string first6 = full.substr(0, 6 * 3 - 1);
    const std::string first32 = full.substr(0, 32 * 3 - 1);
    struct Case {
        std::string reply;
        bool relayed;
        const char* what;
    };
    for (const Case& c : {Case{Reply(12, 0x03, first6), false, "LEN 10"},
                          Case{Relayed(12, first6), true, "relayed inner LEN 10"},
                          Case{Reply(12, 0x03, first32), false, "32 bytes"},
                          Case{Reply(12, 0x03, Params(12, 6)), false, "kind 6"},
                          // The inner LEN says 10 although the frame is long enough.
                          Case{"26 0A 0C 03 " + full, true, "inner LEN short"},
                          // The inner LEN says 37, the frame that came is one byte short.
                          Case{"25 25 0C 03 " + first32, true, "outer LEN short"},
                          Case{"", false, "silence"}})
        EXPECT_FALSE(DecodeNfrdrParameters(ReplyOf(c.reply, c.relayed))) << c.what;
}

TEST(NfrdrParameters, StatusBitsAndPasswordPacking)
{
    auto s = DecodeNfrdrStatus(ReplyOf(Reply(12, 0x03, QUIET), false));
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->door);
    EXPECT_TRUE(s->output);
    EXPECT_FALSE(s->arming);
    s = DecodeNfrdrStatus(ReplyOf(Relayed(12, "00 00 00 80 00 00"), true));
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->arming);
    EXPECT_FALSE(s->door || s->output);
    EXPECT_FALSE(DecodeNfrdrStatus(ReplyOf(Reply(12, 0x03, "00 00 00 00 00"), false)));
    EXPECT_FALSE(DecodeNfrdrStatus(ReplyOf(Reply(12, 0x01, QUIET), false)));
    EXPECT_FALSE(DecodeNfrdrStatus(ReplyOf("0B 09 0C 03 " + QUIET, true)));   // inner LEN 9

    EXPECT_EQ(PackNfrdrPassword(1234), (std::array<std::uint8_t, 3>{0x01, 0x23, 0x40}));
    EXPECT_EQ(PackNfrdrPassword(99999), (std::array<std::uint8_t, 3>{0x99, 0x99, 0x90}));
    EXPECT_EQ(PackNfrdrPassword(0), (std::array<std::uint8_t, 3>{0, 0, 0}));
}

// Form 2: reader `node` read at its number.
void ReadDirect(ScriptedLink& link, CNfrdrEdit& dlg, unsigned node)
{
    dlg.OnInitDialog();
    dlg.Controls().SetValue(IDC_NODE, static_cast<int>(node) - 1);
    link.Expect("03 " + Byte(node) + " 20 00", Reply(static_cast<std::uint8_t>(node), 0x03, Params(node)));
    link.Expect("02 " + Byte(node) + " 2B", Reply(static_cast<std::uint8_t>(node), 0x03, QUIET));
    ASSERT_TRUE(dlg.OnRead());
}

// Form 2: write k (1..10) to `node` with the values of Params (write 1: `newNode`).
void ExpectWrite(ScriptedLink& link, int k, unsigned node, unsigned newNode, const std::string& reply)
{
    static const char* const requests[] = {nullptr, "03 {} 21 ", "03 {} 22 03", "03 {} 23 91", "04 {} 24 01 F4",
                                           "04 {} 25 01 2C", "04 {} 26 00 C8", "04 {} 27 03 E8", "04 {} 28 00 32",
                                           "05 {} 2A 01 23 40", "04 {} 45 12 34"};
    std::string req = requests[k];
    req.replace(req.find("{}"), 2, Byte(node));
    if (k == 1) req += Byte(newNode);
    link.Expect(req, reply);
}

struct NfrdrFixture : ::testing::Test {
    ScriptedLink link;
    RecordingDialogHost host;
    std::int32_t form = NET_FORM_2;
    CNfrdrEdit dlg{link, host, [this] { return form; }};
    DialogControls& C() { return dlg.Controls(); }

    // Form 0: the node table lists 318s on channels 0, 5 and 9.
    void Open318()
    {
        form = NET_FORM_318E;
        std::vector<std::uint8_t> types(64, 0);
        types[0] = types[5] = types[9] = 1;
        link.Expect("04 FF 29 00 40", Reply(0, 0x03, mcutest::Hex(types)));
        dlg.OnInitDialog();
    }
};

TEST_F(NfrdrFixture, Form2ReadsDirectAndShowsEveryField)
{
    dlg.OnInitDialog();
    EXPECT_TRUE(link.log.empty());
    EXPECT_FALSE(C().Enabled(IDC_318));
    EXPECT_FALSE(C().Enabled(IDC_318_LABEL));
    EXPECT_FALSE(C().Enabled(IDC_WRITE));
    EXPECT_FALSE(C().Enabled(IDC_DOOR_SWITCH));
    ASSERT_EQ(C().Items(IDC_NODE).size(), 255u);
    EXPECT_EQ(C().Items(IDC_NODE)[C().Value(IDC_NODE)], "XXX");
    EXPECT_EQ(C().Items(IDC_DOOR)[254], "255");
    EXPECT_EQ(C().Value(IDC_DOOR), -1);

    link.Expect("03 FF 20 00", Reply(12, 0x03, Params(12)));   // "XXX"
    link.Expect("02 0C 2B", Reply(12, 0x03, QUIET));
    ASSERT_TRUE(dlg.OnRead());
    EXPECT_EQ(dlg.ReaderNode(), 12);
    EXPECT_EQ(C().Items(IDC_NODE)[C().Value(IDC_NODE)], "012");
    EXPECT_EQ(C().Items(IDC_DOOR)[C().Value(IDC_DOOR)], "003");
    const char* seconds[] = {"5", "3", "2", "10", "0"};   // 0.5 s shows 0
    for (std::size_t t = 0; t < NFRDR_TIMES; ++t) EXPECT_EQ(C().Text(IDC_TIMES[t]), seconds[t]) << t;
    EXPECT_EQ(C().Text(IDC_PASSWORD), "01234");
    EXPECT_EQ(C().Text(IDC_OFFSET), "4660");
    for (auto [id, on] : {std::pair{IDC_MAIN_READER, true}, {IDC_PARKING, false}, {IDC_ENTRY, true}, {IDC_EXIT, false},
                          {IDC_IN_OUT, false}, {IDC_REMOTE_ARMING, false}, {IDC_REMOTE_DEVICE, false},
                          {IDC_REMOTE_DOOR, true}})
        EXPECT_EQ(C().Checked(id), on) << id;
    for (auto [id, text] : {std::pair{IDC_DOOR_SWITCH, "CLOSE"}, {IDC_OUTPUT_SWITCH, "OFF"}, {IDC_ARMING_SWITCH, "DISARM"}}) {
        EXPECT_EQ(C().Text(id), text);
        EXPECT_FALSE(C().Checked(id)) << id;
        EXPECT_TRUE(C().Enabled(id));
    }
    EXPECT_TRUE(C().Enabled(IDC_WRITE));

    // Written back unchanged: every field as read, 0.5 s as its raw value, the password's last
    // nibble 0; then read again.
    for (int k = 1; k <= 10; ++k) ExpectWrite(link, k, 12, 12, Reply(12, 0x01));
    link.Expect("03 0C 20 00", Reply(12, 0x03, Params(12)));
    link.Expect("02 0C 2B", Reply(12, 0x03, QUIET));
    dlg.OnWrite();
    EXPECT_TRUE(link.Done());
    EXPECT_TRUE(host.messages.empty());
}

// Status 0x50 / 0x00: all released; the door switch sends what it shows (CLOSE), then the status.
TEST_F(NfrdrFixture, ASwitchSendsTheCommandOfItsStateThenReadsTheStatus)
{
    ReadDirect(link, dlg, 12);
    link.Expect("02 0C 2C", Reply(12, 0x01));
    link.Expect("02 0C 2B", Reply(12, 0x03, "00 00 00 80 00 00"));
    dlg.OnDoor();
    for (auto [id, text, pressed] : {std::tuple{IDC_DOOR_SWITCH, "OPEN", true}, {IDC_OUTPUT_SWITCH, "ON", true},
                                     {IDC_ARMING_SWITCH, "ARMING", true}}) {
        EXPECT_EQ(C().Text(id), text);
        EXPECT_EQ(C().Checked(id), pressed) << id;
    }
    // Pressed now: each sends its other command; a refusal shows 10007 and the status is read anyway.
    const std::string active = Reply(12, 0x03, "00 00 00 80 00 00");
    link.Expect("02 0C 2D", Reply(12, 0x01)).Expect("02 0C 2B", active);
    dlg.OnDoor();
    link.Expect("02 0C 31", Reply(12, 0x01)).Expect("02 0C 2B", active);
    dlg.OnOutput();
    link.Expect("02 0C 33", Reply(12, 0x02)).Expect("02 0C 2B", Reply(12, 0x03, QUIET));
    dlg.OnArming();
    EXPECT_TRUE(link.Done());
    EXPECT_EQ(host.MessageIds(), std::vector<int>{IDS_COMM_ERROR});
    EXPECT_FALSE(C().Checked(IDC_ARMING_SWITCH));
}

// Form 0, node combo 12 → 20 and door-open 6 s: write 1 to 12, nine to 20, all through the 318
// of the read, then 20 read.
TEST_F(NfrdrFixture, Form0RenumberingFrom12To20)
{
    Open318();
    EXPECT_EQ(C().Items(IDC_318), (std::vector<std::string>{"05:318", "09:318"}));
    EXPECT_EQ(C().Value(IDC_318), 1);
    EXPECT_TRUE(C().Enabled(IDC_318));
    C().SetValue(IDC_NODE, 11);
    link.Expect("06 09 47 02 0C 20 00", Relayed(12, Params(12)));
    link.Expect("05 09 47 02 0C 2B", Relayed(12, QUIET));
    ASSERT_TRUE(dlg.OnRead());
    EXPECT_EQ(dlg.Reader318(), 9);

    C().SetValue(IDC_NODE, 19);
    C().SetText(IDC_TIMES[NFRDR_DOOR_TIME], "6");
    const std::string ack12 = Relayed(12, "", 0x01), ack20 = Relayed(20, "", 0x01);
    link.Expect("06 09 47 03 0C 21 14", ack12)
        .Expect("06 09 47 03 14 22 03", ack20)
        .Expect("06 09 47 03 14 23 91", ack20)
        .Expect("07 09 47 04 14 24 02 58", ack20)
        .Expect("07 09 47 04 14 25 01 2C", ack20)
        .Expect("07 09 47 04 14 26 00 C8", ack20)
        .Expect("07 09 47 04 14 27 03 E8", ack20)
        .Expect("07 09 47 04 14 28 00 32", ack20)
        .Expect("08 09 47 05 14 2A 01 23 40", ack20)
        .Expect("07 09 47 04 14 45 12 34", ack20)
        .Expect("06 09 47 02 14 20 00", Relayed(20, Params(20)))
        .Expect("05 09 47 02 14 2B", Relayed(20, QUIET));
    dlg.OnWrite();
    EXPECT_TRUE(link.Done());
    EXPECT_EQ(dlg.ReaderNode(), 20);
    EXPECT_TRUE(host.messages.empty());
}

// The first write refused ends the writing with 10007 and nothing is read back; the switches then
// address the reader as the writes left it: the old number after a refused renumbering.
TEST_F(NfrdrFixture, ARefusedWriteStopsThereAndTheReaderKeepsItsNumberUntilWrite1IsAcknowledged)
{
    for (int refused : {1, 4}) {
        ScriptedLink l;
        RecordingDialogHost h;
        CNfrdrEdit d{l, h, [] { return NET_FORM_2; }};
        ReadDirect(l, d, 12);
        d.Controls().SetValue(IDC_NODE, 19);
        for (int k = 1; k < refused; ++k) ExpectWrite(l, k, k == 1 ? 12 : 20, 20, Reply(12, 0x01));
        ExpectWrite(l, refused, refused == 1 ? 12 : 20, 20, Reply(12, 0x02));
        d.OnWrite();
        EXPECT_TRUE(l.Done()) << refused;
        EXPECT_EQ(h.MessageIds(), std::vector<int>{IDS_COMM_ERROR}) << refused;
        const unsigned now = refused == 1 ? 12 : 20;
        EXPECT_EQ(d.ReaderNode(), now);
        l.Expect("02 " + Byte(now) + " 2C", Reply(static_cast<std::uint8_t>(now), 0x01));
        l.Expect("02 " + Byte(now) + " 2B", Reply(static_cast<std::uint8_t>(now), 0x03, QUIET));
        d.OnDoor();
        EXPECT_TRUE(l.Done()) << refused;
    }
}

// Out of range: the range message with the bounds, and nothing sent.
TEST_F(NfrdrFixture, ValuesOutOfRangeSendNothing)
{
    ReadDirect(link, dlg, 12);
    struct Case {
        int control;
        std::string text;
        std::vector<std::string> bounds;
    };
    for (const Case& c : {Case{IDC_TIMES[NFRDR_DOOR_TIME], "601", {"0", "600"}},
                          Case{IDC_TIMES[NFRDR_ALARM_DELAY], "", {"0", "600"}},
                          Case{IDC_PASSWORD, "100000", {"0", "99999"}},
                          Case{IDC_OFFSET, "65536", {"0", "65535"}},
                          Case{IDC_NODE, "XXX", {"1", "254"}}}) {
        const std::string before = C().Text(c.control);
        if (c.control == IDC_NODE) C().SetValue(IDC_NODE, 254);
        else C().SetText(c.control, c.text);
        host.messages.clear();
        dlg.OnWrite();
        EXPECT_EQ(host.messages, (std::vector<RecordingDialogHost::Message>{{IDS_INT_RANGE, c.bounds}})) << c.text;
        if (c.control == IDC_NODE) C().SetValue(IDC_NODE, 11);
        else C().SetText(c.control, before);
    }
    EXPECT_EQ(link.log.size(), 2u);   // the read and its status only
}

// A parameter reply short of its 33 bytes, of another kind, or none, or a reader that gives 255
// as its number (every later command would reach every reader): 10007, the fields and the
// disabled write stay as they were, and no status is asked.
TEST_F(NfrdrFixture, AReadNotAcceptedFillsNothing)
{
    struct Case { int position; std::string request, reply; };
    for (const Case& c : {Case{11, "03 0C 20 00", Reply(12, 0x03, Params(12).substr(0, 6 * 3 - 1))},
                          Case{11, "03 0C 20 00", Reply(12, 0x03, Params(12, 6))},
                          Case{11, "03 0C 20 00", std::string{}},
                          Case{254, "03 FF 20 00", Reply(255, 0x03, Params(255))}}) {
        ScriptedLink l;
        RecordingDialogHost h;
        CNfrdrEdit d{l, h, [] { return NET_FORM_3; }};
        d.OnInitDialog();
        d.Controls().SetValue(IDC_NODE, c.position);
        l.Expect(c.request, c.reply);
        EXPECT_FALSE(d.OnRead());
        EXPECT_TRUE(l.Done());
        EXPECT_EQ(h.MessageIds(), std::vector<int>{IDS_COMM_ERROR});
        EXPECT_FALSE(d.Controls().Enabled(IDC_WRITE));
        EXPECT_EQ(d.Controls().Text(IDC_TIMES[0]), "0");
        EXPECT_EQ(d.Controls().Text(IDC_PASSWORD), "");
        EXPECT_FALSE(d.ReaderNode());
    }
}

// Form 0 without a 318 to go through (node table unread, or only channel 0): reading is
// disabled and nothing else is ever sent.
TEST_F(NfrdrFixture, Form0WithoutA318OffersNoRead)
{
    for (const std::string& table : {std::string{}, Reply(0, 0x03, "01 " + Repeat(0, 63))}) {
        ScriptedLink l;
        RecordingDialogHost h;
        CNfrdrEdit d{l, h, [] { return NET_FORM_318E; }};
        l.Expect("04 FF 29 00 40", table);
        d.OnInitDialog();
        EXPECT_FALSE(d.Controls().Enabled(IDC_READ));
        EXPECT_FALSE(d.OnRead());
        EXPECT_TRUE(l.Done());
        EXPECT_EQ(h.MessageIds(), table.empty() ? std::vector<int>{IDS_COMM_ERROR} : std::vector<int>{});
        EXPECT_EQ(d.Controls().Items(IDC_NODE).empty(), table.empty());
    }
}

} // namespace
