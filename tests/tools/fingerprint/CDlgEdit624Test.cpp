// The reader parameter editor over a scripted link: the request sequences byte for byte by
// firmware version, the relayed form, a failure at each step, the renumbering, the decoders.

#include "server/tools/fingerprint/CDlgEdit624.h"

#include "protocol/CommandCodes.h"
#include "protocol/NetworkForm.h"
#include "platform/WindowDirectory.h"
#include "tests/support/RecordingDialogHost.h"
#include "server/dialogs/ToolStrings.h"
#include "tests/support/ScriptedLink.h"
#include "tests/support/TestEnv.h"
#include "tests/support/RecordingSleeper.h"
#include "tests/tools/fingerprint/ToolTestReplies.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

using testsupport::ScriptedLink;
using toolstest::Bytes;
using toolstest::Reply;
using toolstest::Request;

namespace {

// Binary mode keeps CR LF for the comparison; a missing file reads as an empty string.
std::string Slurp(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A reader's answers: what the scripted link gives for each read.
struct Reader {
    std::uint8_t node = 5;
    std::uint8_t kind = 0x13;
    // At 117 every optional step of the read and the write takes part; tests lower it to leave
    // some out.
    std::uint8_t version = 117;
    bool relayed = false;

    // Reply data from position 3: the door controller's byte, then the block.
    std::vector<std::uint8_t> Parameters() const
    {
        auto d = Bytes("00");
        d.push_back(kind);
        d.push_back(node);
        const auto rest = Bytes("02 A5 3C 01 F4 03 E8 00 C8 01 2C 05 DC 04 D2 00 01 E2 40 07 6C");
        d.insert(d.end(), rest.begin(), rest.end());
        d.push_back(version);
        if (version >= 117) {
            const auto tail = Bytes("00 00 FF");   // flags 3 at 30: bits 3..7 go back as 0
            d.insert(d.end(), tail.begin(), tail.end());
        }
        return d;
    }
    std::string ParametersReply() const { return Reply(node, RSP_DATA, Parameters(), relayed); }
    // Two sets of four values follow the leading 00. The editor takes its first help code from the
    // second set, 04 57 = 1111, and a write sends zeros for the whole first set.
    std::string HelpReply() const
    {
        return Reply(node, RSP_DATA, Bytes("00 11 11 22 22 33 33 44 44 04 57 08 AE 0D 05 11 5C"), relayed);
    }
    std::string LimitReply() const { return Reply(node, RSP_DATA, Bytes("00 0B B8"), relayed); }
    // Error limit 5, then flags 4 and 99. All bits of flags 4 are set, so the write shows which
    // ones are kept: FF goes back as 3F.
    std::string OptionsReply() const { return Reply(node, RSP_DATA, Bytes("00 05 FF 99"), relayed); }
    std::string Ack() const { return Reply(node, RSP_ACK, {}, relayed); }
    std::string Req(std::uint8_t did, std::uint8_t ctl, const std::vector<std::uint8_t>& data = {}) const
    {
        return Request(did, ctl, data, relayed);
    }
};

// A test picks a node, scripts a reader's answers, calls OnRead or OnWrite and then compares the
// controls, the messages, the poll flags and the UpdateNode file. ScriptRead and ScriptWrite hold
// the request order by firmware version for a round trip without edits; tests of failures and
// changed flags spell out their own steps. Expectations must be queued before the dialog call that
// uses them.
class Edit624Test : public ::testing::Test {
protected:
    // Table tests call this again for each case to get a fresh dialog. The link, the share block
    // and the data folder live on, so a case has to use up its script and leave no file behind.
    void SetUp() override
    {
        std::filesystem::create_directories(env.DataDir());
        share->networkForm = NET_FORM_5XX_6XXE;
        // Set beforehand, so that a cleared flag can be told from one that was never set.
        share->pollNode[5] = 1;
        host.messages.clear();
        dlg = std::make_unique<CDlgEdit624>(link, host, *share, env.DataDir().string());
        dlg->OnInitDialog();
    }

    // did is the address of the first request alone; the others go to r.node, the number the
    // reader reported. That lets a read sent to 255 continue with one reader.
    void ScriptRead(const Reader& r, std::uint8_t did)
    {
        link.Expect(r.Req(did, CMD_READ_PARAMETERS, {0}), r.ParametersReply())
            .Expect(r.Req(r.node, CMD_READ_HELP_CODES), r.HelpReply());
        // The record limit is asked for from version 37 and the options from 50. ScriptWrite uses
        // the same two limits, so what was not read is not written.
        if (r.version >= 37) link.Expect(r.Req(r.node, CMD_FP_READ_RECORD_LIMIT), r.LimitReply());
        if (r.version >= 50) link.Expect(r.Req(r.node, CMD_FP_READ_OPTIONS), r.OptionsReply());
    }
    // The write of what ScriptRead gave, unchanged, with `newNode`.
    void ScriptWrite(const Reader& r, std::uint8_t newNode)
    {
        link.Expect(r.Req(r.node, CMD_WRITE_HELP_CODES, Bytes("00 00 00 00 00 00 00 00 04 57 08 AE 0D 05 11 5C")),
                    r.Ack());
        if (r.version >= 37) link.Expect(r.Req(r.node, CMD_FP_WRITE_RECORD_LIMIT, Bytes("0B B8")), r.Ack());
        if (r.version >= 50) link.Expect(r.Req(r.node, CMD_FP_WRITE_OPTIONS, Bytes("05 3F 99")), r.Ack());
        // The node precedes the kind here, the reverse of the read, and the version is not sent
        // back.
        auto params = Bytes("13 02 A5 3C 01 F4 03 E8 00 C8 01 2C 05 DC 04 D2 00 01 E2 40 07 6C");
        params.insert(params.begin(), newNode);
        // Flags 3 was read as FF and keeps bits 0 to 2, which gives 07.
        if (r.version >= 117) params.push_back(0x07);
        // Below 50 the options are never read: flags 4 stays 0 and its boxes unchecked.
        link.Expect(r.Req(r.node, CMD_FP_WRITE_PARAMETERS, params), r.Ack());
    }

    DialogControls& C() { return dlg->Controls(); }
    std::string UpdateNode() { return Slurp(env.DataDir() / "UpdateNode.txt"); }

    testsupport::TestEnv env;
    std::unique_ptr<ShareBlock> share = std::make_unique<ShareBlock>();
    ScriptedLink link;
    RecordingDialogHost host;
    // Declared last and so destroyed first, before the link, the host and the share block it was
    // given.
    std::unique_ptr<CDlgEdit624> dlg;
};

} // namespace

TEST_F(Edit624Test, StartState)
{
    for (int id : {IDC_624_WRITE, IDC_624_CLEAR, IDC_624_TIMED, IDC_624_UPLOAD, IDC_624_DOWNLOAD, IDC_624_DELETE,
                   IDC_624_STANDBY})
        EXPECT_FALSE(C().Enabled(id)) << id;
    EXPECT_TRUE(C().Enabled(IDC_624_READ));
    // Index and node number agree from 1 to 254, so a chosen index can be used as the address;
    // entry 0 is the exception and is sent as 255.
    EXPECT_EQ(C().Items(IDC_624_NODE_CHOICE).size(), 255u);
    EXPECT_EQ(C().Items(IDC_624_NODE_CHOICE)[0], "XXX");
    EXPECT_EQ(C().Items(IDC_624_NODE_CHOICE)[254], "254");
    EXPECT_EQ(C().Value(IDC_624_NODE_CHOICE), 1);
    EXPECT_EQ(dlg->CurrentNode(), 1);
    EXPECT_EQ(C().Text(IDC_624_EDIT_PASSWORD), "580917");
    EXPECT_EQ(C().Text(IDC_624_ARMING_PASSWORD), "0");   // left open
    EXPECT_EQ(C().Text(IDC_624_HELP_CODE1 + 3), "8264");
    EXPECT_EQ(C().Text(IDC_624_VERSION), "F/W Version: X.XX");
    EXPECT_FALSE(C().Checked(IDC_624_TERMINAL_FIRST));   // no terminal format chosen
    EXPECT_TRUE(C().Checked(IDC_624_SCOPE_SINGLE));
}

TEST_F(Edit624Test, ReadAndWriteByFirmwareVersion)
{
    struct Case {
        int version;
        bool limit, templates, options, standby;
        const char* label;
    };
    // The versions sit on both sides of each limit: 36 and 37 for the record limit, 37 and 38 for
    // the templates, 38 and 50 for the options, 69 and 70 for standby, 116 and 117 for flags 3.
    // The label shows the two hex digits of the byte: 70 = 0x46 gives 4.6.
    const Case cases[] = {
        {36, false, false, false, false, "F/W Version: 2.4"}, {37, true, false, false, false, "F/W Version: 2.5"},
        {38, true, true, false, false, "F/W Version: 2.6"},   {50, true, true, true, false, "F/W Version: 3.2"},
        {69, true, true, true, false, "F/W Version: 4.5"},    {70, true, true, true, true, "F/W Version: 4.6"},
        {116, true, true, true, true, "F/W Version: 7.4"},    {117, true, true, true, true, "F/W Version: 7.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        SetUp();
        Reader r;
        r.version = static_cast<std::uint8_t>(c.version);
        C().SetValue(IDC_624_NODE_CHOICE, 5);
        ScriptRead(r, 5);
        dlg->OnRead();
        EXPECT_TRUE(host.messages.empty());
        EXPECT_EQ(C().Enabled(IDC_624_RECORD_LIMIT), c.limit);
        EXPECT_EQ(C().Enabled(IDC_624_LIMIT_LABEL), c.limit);
        EXPECT_EQ(C().Enabled(IDC_624_DOWNLOAD), c.templates);
        EXPECT_EQ(C().Enabled(IDC_624_ERROR_LIMIT), c.options);
        EXPECT_EQ(C().Enabled(IDC_624_READER_ABA), c.options);
        EXPECT_EQ(C().Enabled(IDC_624_STANDBY), c.standby);
        EXPECT_TRUE(C().Enabled(IDC_624_WRITE));
        EXPECT_EQ(C().Text(IDC_624_VERSION), c.label);
        EXPECT_EQ(C().Text(IDC_624_NEW_NODE), "5");
        EXPECT_EQ(C().Text(IDC_624_DOOR_OPEN), "5");
        EXPECT_EQ(C().Text(IDC_624_ALARM_OUTPUT), "10");
        EXPECT_EQ(C().Text(IDC_624_OPEN_TIMEOUT), "15");
        EXPECT_EQ(C().Text(IDC_624_EDIT_PASSWORD), "123456");
        EXPECT_EQ(C().Text(IDC_624_ARMING_PASSWORD), "1234");
        EXPECT_EQ(C().Text(IDC_624_HELP_CODE1), "1111");
        // Fields whose read was skipped are not blank: the record limit shows 0 and the error
        // limit 3.
        EXPECT_EQ(C().Text(IDC_624_RECORD_LIMIT), c.limit ? "3000" : "0");
        EXPECT_EQ(C().Text(IDC_624_ERROR_LIMIT), c.options ? "5" : "3");

        ScriptWrite(r, 5);
        dlg->OnWrite();
        EXPECT_TRUE(link.Done());
        EXPECT_TRUE(host.messages.empty());
        // A finished write disables these again, so the next write has to follow a new read.
        for (int id : {IDC_624_WRITE, IDC_624_CLEAR, IDC_624_TIMED, IDC_624_DOWNLOAD, IDC_624_STANDBY})
            EXPECT_FALSE(C().Enabled(id)) << id;
        EXPECT_EQ(share->pollNode[5], 1);   // the number stayed: the plan is left alone
        EXPECT_EQ(UpdateNode(), "CTL:005 to 005\r\n");
        // The data folder outlives the pass; removing the file makes sure the next version's line
        // is its own.
        std::filesystem::remove(env.DataDir() / "UpdateNode.txt");
    }
}

TEST_F(Edit624Test, RelayedAllNodesReadAddressesTheReportedNode)
{
    // Changed after the dialog was opened, so the form has to be taken from the share block when a
    // request is built.
    share->networkForm = NET_FORM_318E;
    Reader r;
    r.node = 12;
    r.relayed = true;
    r.version = 70;
    C().SetValue(IDC_624_NODE_CHOICE, 0);   // "XXX"
    // Entry 0 is asked as 255. The reply names node 12, and the rest of the read as well as the
    // clear go there.
    ScriptRead(r, 255);
    dlg->OnRead();
    EXPECT_EQ(dlg->CurrentNode(), 12);
    link.Expect(r.Req(12, CMD_CLEAR_RECORDS, Bytes("44 45 4C 41 4C 4C")), r.Ack());
    dlg->OnClearRecords();
    EXPECT_TRUE(link.Done());
    EXPECT_TRUE(host.messages.empty());
    // The outer length 6 is the inner length 3 plus 3, for FF, 47 and the inner length byte. The
    // relay address is FF here too, like the inner node.
    EXPECT_EQ(link.log[0], "06 FF 47 03 FF 12 00");
}

TEST_F(Edit624Test, ReadFailureAtEachStep)
{
    struct Case {
        const char* name;
        int version;
        int failAt;                 // 0 parameters, 1 help codes, 2 limit, 3 options
        std::string reply;          // the failing reply ("" silence); "model": kind 0x03; "255": node 255
        int message;
        bool templates;             // enabled in step 6 and kept after a later failure
    };
    // From step 2 on templates is true: with good parameters and help codes, version 70 has its
    // download button enabled, and a later failure does not take that back.
    const Case cases[] = {
        {"parameters silent", 70, 0, "", IDS_COMM_ERROR, false},
        {"parameters acknowledged", 70, 0, "05 05 01", IDS_COMM_ERROR, false},
        {"parameters short of the version", 70, 0, "short", IDS_COMM_ERROR, false},
        {"flags 3 missing from 117", 117, 0, "short117", IDS_COMM_ERROR, false},
        {"kind without 0x10", 70, 0, "model", IDS_WRONG_MODEL, false},
        {"reported node 255", 70, 0, "255", IDS_COMM_ERROR, false},
        {"help codes silent", 70, 1, "", IDS_COMM_ERROR, false},
        {"help codes short", 70, 1, "short", IDS_COMM_ERROR, false},
        {"record limit silent", 70, 2, "", IDS_COMM_ERROR, true},
        {"options silent", 70, 3, "", IDS_COMM_ERROR, true},
        {"options short", 70, 3, "short", IDS_COMM_ERROR, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Reader r;
        r.version = static_cast<std::uint8_t>(c.version);
        C().SetValue(IDC_624_NODE_CHOICE, 5);
        // Both arrays are indexed by step, so failAt picks the request and the good reply that is
        // to be spoiled.
        const std::string req[] = {r.Req(5, CMD_READ_PARAMETERS, {0}), r.Req(5, CMD_READ_HELP_CODES),
                                   r.Req(5, CMD_FP_READ_RECORD_LIMIT), r.Req(5, CMD_FP_READ_OPTIONS)};
        const std::string good[] = {r.ParametersReply(), r.HelpReply(), r.LimitReply(), r.OptionsReply()};
        for (int step = 0; step < c.failAt; ++step) link.Expect(req[step], good[step]);
        std::string bad = c.reply;
        if (bad == "short") {
            auto full = Bytes(good[c.failAt]);
            // Cutting the byte and lowering LEN together keeps the frame consistent, so what fails
            // is the missing field: the version in step 0, half of the last help code in step 1,
            // the third option byte in step 3.
            full.pop_back();
            full[0] = static_cast<std::uint8_t>(full[0] - 1);   // LEN one short of the last field
            bad = testsupport::ToHex(full);
        } else if (bad == "short117") {
            // The version still says 117, but the last byte, flags 3, is gone.
            auto p = r.Parameters();
            p.resize(p.size() - 1);
            bad = Reply(5, RSP_DATA, p);
        } else if (bad == "model") {
            Reader m = r;
            m.kind = 0x03;
            bad = m.ParametersReply();
        } else if (bad == "255") {
            // 255 addresses all nodes, so it cannot serve as one reader's own number.
            Reader m = r;
            m.node = 255;
            bad = m.ParametersReply();
        }
        // The failing step is the last one scripted, so the read has to end there.
        link.Expect(req[c.failAt], bad);
        dlg->OnRead();
        EXPECT_TRUE(link.Done());
        EXPECT_EQ(host.MessageIds(), std::vector<int>{c.message});
        for (int id : {IDC_624_WRITE, IDC_624_CLEAR, IDC_624_TIMED}) EXPECT_FALSE(C().Enabled(id)) << id;
        EXPECT_EQ(C().Enabled(IDC_624_DOWNLOAD), c.templates);
        EXPECT_FALSE(C().Enabled(IDC_624_STANDBY));
        EXPECT_TRUE(C().Enabled(IDC_624_RECORD_LIMIT));   // not disabled by a failed read
        // No value is shown.
        EXPECT_EQ(C().Text(IDC_624_EDIT_PASSWORD), "580917");
        EXPECT_EQ(C().Text(IDC_624_VERSION), "F/W Version: X.XX");
        // Choosing entry 5 does not move the current node by itself; without good parameters it
        // stays at the opening 1.
        if (c.failAt == 0) {
            EXPECT_EQ(dlg->CurrentNode(), 1);
        }
    }
}

TEST_F(Edit624Test, WriteFailureAtEachStepLeavesPlanFileAndNoticeAlone)
{
    // Registered under the front end's window name for the whole test, so that a notice would
    // arrive here.
    auto vigil = platform::WindowRegistration::Register("Kaldor VIGIL");
    ASSERT_TRUE(vigil);
    for (int failAt = 0; failAt < 4; ++failAt) {
        SCOPED_TRACE(failAt);
        SetUp();
        Reader r;
        r.version = 70;
        C().SetValue(IDC_624_NODE_CHOICE, 5);
        ScriptRead(r, 5);
        dlg->OnRead();
        C().SetNumber(IDC_624_NEW_NODE, 12);
        // At version 70 the parameters end without flags 3. They begin with the new number, 0C =
        // 12, while the address is still 5.
        const std::string reqs[] = {
            r.Req(5, CMD_WRITE_HELP_CODES, Bytes("00 00 00 00 00 00 00 00 04 57 08 AE 0D 05 11 5C")),
            r.Req(5, CMD_FP_WRITE_RECORD_LIMIT, Bytes("0B B8")), r.Req(5, CMD_FP_WRITE_OPTIONS, Bytes("05 3F 99")),
            r.Req(5, CMD_FP_WRITE_PARAMETERS, Bytes("0C 13 02 A5 3C 01 F4 03 E8 00 C8 01 2C 05 DC 04 D2 00 01 E2 40 07 6C"))};
        for (int step = 0; step < failAt; ++step) link.Expect(reqs[step], r.Ack());
        // The steps before failAt are acknowledged; this one is refused, and the write must not go
        // on to the next.
        link.Expect(reqs[failAt], Reply(5, RSP_ERROR));
        dlg->OnWrite();
        EXPECT_TRUE(link.Done());
        EXPECT_EQ(host.MessageIds(), std::vector<int>{IDS_COMM_ERROR});
        // The number, the flag and the file change after the last request is acknowledged, not
        // before. Write stays enabled, so the user can try again without a new read.
        EXPECT_EQ(dlg->CurrentNode(), 5);
        EXPECT_EQ(share->pollNode[5], 1);
        EXPECT_FALSE(std::filesystem::exists(env.DataDir() / "UpdateNode.txt"));
        EXPECT_FALSE(vigil->Receive());
        EXPECT_TRUE(C().Enabled(IDC_624_WRITE));
    }
}

TEST_F(Edit624Test, RenumberingClearsTheOldPollFlagAndTellsTheFrontEnd)
{
    auto vigil = platform::WindowRegistration::Register("Kaldor VIGIL");
    ASSERT_TRUE(vigil);
    Reader r;
    C().SetValue(IDC_624_NODE_CHOICE, 5);
    ScriptRead(r, 5);
    dlg->OnRead();
    C().SetNumber(IDC_624_NEW_NODE, 12);
    ScriptWrite(r, 12);
    dlg->OnWrite();
    EXPECT_TRUE(link.Done());
    EXPECT_EQ(share->pollNode[5], 0);
    // Renumbering does not switch polling on for the new number: its flag was 0 and stays 0.
    EXPECT_EQ(share->pollNode[12], 0);
    EXPECT_EQ(UpdateNode(), "CTL:005 to 012\r\n");
    const auto m = vigil->Receive();
    ASSERT_TRUE(m);
    EXPECT_EQ(*m, (platform::WindowMessage{0x800, 1, 0}));
}

TEST_F(Edit624Test, UnwritableUpdateNodeFileShowsItsPathAndSendsNoNotice)
{
    auto vigil = platform::WindowRegistration::Register("Kaldor VIGIL");
    ASSERT_TRUE(vigil);
    // This folder is never created, so the file cannot be opened in it.
    const std::string folder = (env.Root() / "missing").string();
    // Records the pauses between tries in place of waiting for them.
    toolstest::RecordingSleeper sleeper;
    // Takes the place of the dialog from SetUp, which has the good folder, and so must be opened
    // anew.
    dlg = std::make_unique<CDlgEdit624>(link, host, *share, folder, &sleeper);
    dlg->OnInitDialog();
    Reader r;
    C().SetValue(IDC_624_NODE_CHOICE, 5);
    ScriptRead(r, 5);
    dlg->OnRead();
    // The file comes after the reader has accepted everything, so the full write is expected
    // although the file then fails.
    ScriptWrite(r, 5);
    dlg->OnWrite();
    // Nineteen pauses of 100 ms fit twenty tries, so the message comes after nearly two seconds.
    EXPECT_EQ(sleeper.pauses, std::vector<std::chrono::milliseconds>(19, std::chrono::milliseconds(100)));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].id, IDS_CANNOT_WRITE_FILE);
    EXPECT_EQ(host.messages[0].args, std::vector<std::string>{folder + "/UpdateNode.txt"});
    EXPECT_FALSE(vigil->Receive());
}

TEST_F(Edit624Test, OutOfRangeEditEndsTheWriteBeforeAnyRequest)
{
    Reader r;
    C().SetValue(IDC_624_NODE_CHOICE, 5);
    ScriptRead(r, 5);
    dlg->OnRead();
    struct Case {
        int control;
        std::string text;
        std::vector<std::string> range;
    };
    // Text that is no number gets the same range message as a number outside the range. The error
    // limit belongs to the options, which the default version 117 has.
    const Case cases[] = {{IDC_624_NEW_NODE, "255", {"1", "254"}}, {IDC_624_NEW_NODE, "x", {"1", "254"}},
                          {IDC_624_DOOR_OPEN, "1000", {"0", "999"}}, {IDC_624_ERROR_LIMIT, "11", {"0", "10"}},
                          {IDC_624_EDIT_PASSWORD, "0", {"1", "999999"}}};
    for (const Case& c : cases) {
        host.messages.clear();
        const std::string old = C().Text(c.control);
        C().SetText(c.control, c.text);
        dlg->OnWrite();
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0].id, IDS_INT_RANGE);
        EXPECT_EQ(host.messages[0].args, c.range);
        // Puts the good text back; otherwise the next case would have two wrong fields and could
        // stop at this one.
        C().SetText(c.control, old);
    }
    EXPECT_TRUE(link.Done());
}

TEST_F(Edit624Test, FlagsToBoxesAndBack)
{
    // Each box alone: flags 1 0xFE shows 1399 (inverted bit 0) checked and nothing else of
    // flags 1 and 2 when bits are clear; a box toggled changes exactly its bit on the write.
    Reader r;
    // Flags 3, to which box 1410 belongs, is written from version 117 on.
    r.version = 117;
    C().SetValue(IDC_624_NODE_CHOICE, 5);
    ScriptRead(r, 5);
    dlg->OnRead();
    // flags 1 0xA5 = 1010 0101, flags 2 0x3C = 0011 1100, flags 4 0xFF.
    struct Box {
        int control;
        bool checked;
    };
    // 1399 and 1383 are the inverted ones: bit 0 of A5 and bit 2 of 3C are set, so both boxes are
    // unchecked.
    const Box boxes[] = {{1399, false}, {1387, false}, {1286, true},  {1287, false}, {1386, false}, {1284, true},
                         {1409, false}, {1285, true},  {1389, false}, {1390, false}, {1383, false}, {1384, true},
                         {1388, true},  {1391, true},  {1408, false}, {1385, false}, {1410, true},  {1288, true},
                         {1407, true}};
    for (const Box& b : boxes) EXPECT_EQ(C().Checked(b.control), b.checked) << b.control;
    EXPECT_TRUE(C().Checked(IDC_624_READER_ABA));
    EXPECT_TRUE(C().Checked(IDC_624_PASSWORD_ONLY));
    EXPECT_TRUE(C().Checked(IDC_624_TERMINAL_FIRST + 3));
    // Toggle the inverted box of flags 1, the inverted one of flags 2 and 1410; terminal 1.
    C().SetChecked(1399, true);
    C().SetChecked(1383, true);
    C().SetChecked(1410, false);
    // A choice is moved in two steps, the old button unchecked and the new one checked, so that no
    // two of a group stay on.
    C().SetChecked(IDC_624_TERMINAL_FIRST + 3, false);
    C().SetChecked(IDC_624_TERMINAL_FIRST + 1, true);
    C().SetChecked(IDC_624_READER_ABA, false);
    C().SetChecked(IDC_624_READER_WG, true);
    // Checking an inverted box clears its bit: A5 becomes A4, and 3C becomes 38. Unchecking 1410
    // turns 07 into 06. The terminal and reader choices together clear bits 4 and 0 of flags 4, so
    // the 3F of an unchanged write becomes 2E.
    link.Expect(r.Req(5, CMD_WRITE_HELP_CODES, Bytes("00 00 00 00 00 00 00 00 04 57 08 AE 0D 05 11 5C")), r.Ack())
        .Expect(r.Req(5, CMD_FP_WRITE_RECORD_LIMIT, Bytes("0B B8")), r.Ack())
        .Expect(r.Req(5, CMD_FP_WRITE_OPTIONS, Bytes("05 2E 99")), r.Ack())   // 0010 1110
        .Expect(r.Req(5, CMD_FP_WRITE_PARAMETERS,
                      Bytes("05 13 02 A4 38 01 F4 03 E8 00 C8 01 2C 05 DC 04 D2 00 01 E2 40 07 6C 06")),
                r.Ack());
    dlg->OnWrite();
    EXPECT_TRUE(link.Done());
    EXPECT_TRUE(host.messages.empty());
}

// The wire counts units of 10 ms. Edits up to 600 are whole seconds, edit * 100; 601 to 999 are
// tenths, (edit - 600) * 10, so 650 means 5.0 s = 500. Times up to 39.9 s can therefore have two
// spellings, and decoding picks whole seconds where they fit exactly.
TEST(DoorOpenTime, BothWays)
{
    struct Case {
        int edit;
        std::uint16_t wire;
    };
    const Case encode[] = {{0, 0}, {1, 100}, {600, 60000}, {601, 10}, {650, 500}, {699, 990}, {999, 3990}};
    for (const Case& c : encode) EXPECT_EQ(EncodeDoorOpen(c.edit), c.wire) << c.edit;
    // A tie goes to the longer time: 15 lies midway between 0.1 and 0.2 s and gives 602. Beyond
    // 3990 there are no tenths left, so 4010 becomes 40 s, and 65535 is held at 600.
    const Case decode[] = {
        {0, 0},      {5, 500},     {600, 60000}, {601, 10},   {615, 150},  // 1.5 s stays 1.5 s
        {999, 3990}, {40, 4000},   {601, 5},     // 0.05 s: 0 or 0.1 s, the longer
        {0, 1},      {602, 15},    {625, 253},   {600, 65535}, {40, 4010},   // nearest whole second
    };
    for (const Case& c : decode) EXPECT_EQ(DecodeDoorOpen(c.wire), c.edit) << c.wire;
    // 650 is written as 500 counts and reads back as 5; every edit value survives an
    // unchanged write-back in what it means.
    EXPECT_EQ(DecodeDoorOpen(EncodeDoorOpen(650)), 5);
    // Wire values are compared, not edit values, since 650 and 5 both stand for 500.
    for (int edit = 0; edit <= 999; ++edit)
        EXPECT_EQ(EncodeDoorOpen(DecodeDoorOpen(EncodeDoorOpen(edit))), EncodeDoorOpen(edit)) << edit;
}

TEST_F(Edit624Test, AFailedReadAfterAGoodOneKeepsTheStandbyAndLimitControls)
{
    Reader r;
    r.version = 70;
    C().SetValue(IDC_624_NODE_CHOICE, 5);
    ScriptRead(r, 5);
    dlg->OnRead();
    ASSERT_TRUE(C().Enabled(IDC_624_STANDBY));
    // Version 70 enabled standby and the options in the first read; now the very first request of
    // the second read goes unanswered.
    link.Expect(r.Req(5, CMD_READ_PARAMETERS, {0}));   // silence
    dlg->OnRead();
    EXPECT_EQ(host.MessageIds(), std::vector<int>{IDS_COMM_ERROR});
    EXPECT_TRUE(C().Enabled(IDC_624_STANDBY));         // step 1 leaves it
    EXPECT_TRUE(C().Enabled(IDC_624_ERROR_LIMIT));
    // These depend on a reader that has just answered, so a failed read leaves them disabled,
    // unlike the two controls above.
    for (int id : {IDC_624_WRITE, IDC_624_CLEAR, IDC_624_TIMED, IDC_624_DOWNLOAD, IDC_624_UPLOAD, IDC_624_DELETE})
        EXPECT_FALSE(C().Enabled(id)) << id;
    EXPECT_EQ(C().Text(IDC_624_VERSION), "F/W Version: 4.6");   // what was shown stays
}
