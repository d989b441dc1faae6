// The network plan dialog's logic over the fake engine, and PollingNode.txt byte for byte.

#include "server/settings/McuPoll.h"
#include "server/settings/PollingNodeFile.h"
#include "server/settings/SettingsStrings.h"

#include "platform/WindowDirectory.h"
#include "protocol/NetworkForm.h"
#include "server/app/AppProfile.h"
#include "server/app/ControllerNames.h"
#include "tests/settings/SettingsFixture.h"
#include "tests/support/ScriptedLink.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using settingstest::SettingsRig;
using settingstest::Slurp;
using settingstest::Spit;

namespace {

// Checks the network plan dialog through its controls, its own copies of the tables and the shared
// block, and checks PollingNode.txt as bytes. A test fills the block, calls Open so that
// OnInitDialog loads it, edits the controls and then ends the dialog; edits reach the block only
// through an accepted OnOK. A page shows eight nodes, so a control's id is a base plus the row,
// and its node is page * 8 + row. References from Open and C() last only as long as dlg holds that
// dialog.
struct PollRig : SettingsRig {
    testsupport::ScriptedLink link;   // the dialog sends nothing: any request fails the test
    platform::Profile profile{std::string(APP_PROFILE_PROGRAM)};
    std::unique_ptr<McuPoll> dlg;

    PollRig() { Spit(env.DataDir() / CONTROLLER_NAME_FILE, DefaultControllerNameFile()); }
    McuPoll& Open()
    {
        dlg = std::make_unique<McuPoll>(link, host, engine, profile, env.DataDir());
        dlg->OnInitDialog();
        return *dlg;
    }
    DialogControls& C() { return dlg->Controls(); }
    std::string PollingNode() { return Slurp(env.DataDir() / POLLING_NODE_FILE); }
};

} // namespace

TEST(PollingNodeFile, FlagsThenTypesAs521Bytes)
{
    NodeInts poll{}, types{};
    poll[1] = 1;
    poll[2] = -5;   // nonzero: "1"
    struct Case {
        std::size_t node;
        std::int32_t type;
        char written;
    };
    // Types 0 to 9 are written as digits and 10 to 17 as the letters A to H. A type outside that
    // range, such as 18, -1 or 255, is written as 0.
    const Case cases[] = {{0, 0, '0'}, {1, 9, '9'}, {2, 10, 'A'}, {3, 17, 'H'}, {4, 11, 'B'},
                          {5, 18, '0'}, {6, -1, '0'}, {7, 255, '0'}};
    for (const Case& c : cases) types[c.node] = c.type;
    const std::string text = PollingNodeText(poll, types);
    // The size is 256 flags, 9 bytes of heading and 256 types, 521 in all.
    ASSERT_EQ(text.size(), POLLING_NODE_SIZE);
    EXPECT_EQ(text.substr(0, 4), "0110");
    EXPECT_EQ(text.substr(256, 9), "\r\nType:\r\n");
    // The types begin at 256 + 9 = 265, so node 3 is at 268.
    for (const Case& c : cases) EXPECT_EQ(text[265 + c.node], c.written) << c.type;
    // The last byte is the type of node 255: no line end follows it.
    EXPECT_EQ(text.back(), '0');
}

TEST(McuPoll, OpeningSuspendsPollingAndEveryWayOutRestoresIt)
{
    enum class Way { Ok, Cancel, Destructor };
    for (Way way : {Way::Ok, Way::Cancel, Way::Destructor}) {
        PollRig rig;
        // A value of 5 tells a true restore from one that just writes 0 or 1.
        rig.Share().pollSuspend = 5;
        rig.Share().networkForm = NET_FORM_5XX_6XXE;
        rig.Share().pollNode[1] = 1;
        McuPoll& d = rig.Open();
        EXPECT_EQ(rig.Share().pollSuspend, 1);
        switch (way) {
        case Way::Ok: EXPECT_TRUE(d.OnOK()); break;
        case Way::Cancel: d.OnCancel(); break;
        case Way::Destructor: rig.dlg.reset(); break;
        }
        EXPECT_EQ(rig.Share().pollSuspend, 5) << static_cast<int>(way);
        // After OK or Cancel the destructor still runs, and it has to leave the restored value
        // alone.
        rig.dlg.reset();
        EXPECT_EQ(rig.Share().pollSuspend, 5) << "restored once";
    }
}

TEST(McuPoll, RowRuleAndPagesByForm)
{
    PollRig rig;
    rig.Share().networkForm = NET_FORM_5XX_6XXE;
    McuPoll& d = rig.Open();
    // 32 pages of 8 rows cover the 256 nodes.
    EXPECT_EQ(rig.C().Items(IDC_PAGE_COMBO).size(), 32u);
    EXPECT_EQ(rig.C().Items(IDC_PAGE_COMBO)[31], "248 - 255");
    EXPECT_EQ(rig.C().Items(IDC_FORM_COMBO), (std::vector<std::string>{"KP-318E", "KP-5xx/6xxE"}));
    EXPECT_EQ(rig.C().Items(IDC_TYPE_COMBO + 3).size(), 18u);
    EXPECT_EQ(rig.C().Value(IDC_FORM_COMBO), 1);
    // Row 0 of page 0 is node 0, which cannot be set in this form, so its whole row is disabled.
    // Row 7 is an ordinary node.
    for (int base : {IDC_POLL_CHECK, IDC_TYPE_COMBO, IDC_TCP_CHECK, IDC_ADDRESS_EDIT, IDC_PORT_EDIT}) {
        EXPECT_FALSE(rig.C().Enabled(base));
        EXPECT_TRUE(rig.C().Enabled(base + 7));
    }
    EXPECT_EQ(rig.C().Text(IDC_POLL_CHECK), "000");

    rig.C().SetValue(IDC_PAGE_COMBO, 31);
    d.OnSelchangePage();
    // Page 31, row 7 is node 31 * 8 + 7 = 255, the other node that is disabled in this form.
    EXPECT_EQ(rig.C().Text(IDC_POLL_CHECK + 7), "255");
    EXPECT_FALSE(rig.C().Enabled(IDC_PORT_EDIT + 7));
    EXPECT_TRUE(rig.C().Enabled(IDC_PORT_EDIT));

    // To form 0 on page 31: page 0, everything enabled, every flag cleared.
    rig.Share().pollNode[3] = 1;
    rig.C().SetChecked(IDC_POLL_CHECK + 2, true);
    rig.C().SetValue(IDC_FORM_COMBO, NET_FORM_318E);
    d.OnSelchangeNetworkForm();
    EXPECT_EQ(d.Page(), 0);
    EXPECT_EQ(rig.C().Value(IDC_PAGE_COMBO), 0);
    for (int r = 0; r < MCU_POLL_ROWS; ++r) {
        EXPECT_TRUE(rig.C().Enabled(IDC_POLL_CHECK + r));
        EXPECT_FALSE(rig.C().Checked(IDC_POLL_CHECK + r));
    }
    // The whole copy is checked, since flags on pages not shown have to be cleared too.
    for (std::int32_t f : d.PollCopy()) EXPECT_EQ(f, 0);

    // Form 0 shows nodes 0..63 only: range 200 - 207 saves the page and shows 000 - 007.
    rig.C().SetChecked(IDC_POLL_CHECK + 4, true);
    // Entry 25 starts at node 25 * 8 = 200. Form 0 ends at node 63, so pages 0 to 7 are the only
    // ones it can show.
    rig.C().SetValue(IDC_PAGE_COMBO, 25);
    d.OnSelchangePage();
    EXPECT_EQ(d.Page(), 0);
    EXPECT_EQ(rig.C().Value(IDC_PAGE_COMBO), 0);
    EXPECT_EQ(d.PollCopy()[4], 1);
    EXPECT_TRUE(rig.C().Checked(IDC_POLL_CHECK + 4));
}

TEST(McuPoll, OkInFormZeroClearsNodesAbove63AndWritesTheFile)
{
    PollRig rig;
    rig.Share().networkForm = NET_FORM_318E;
    rig.Share().pollNode[5] = 1;
    rig.Share().pollNode[70] = 1;
    rig.Share().pollNode[200] = 1;
    rig.Share().nodeType[5] = 0;     // shown: becomes 11
    rig.Share().nodeType[100] = 0;   // never shown: stays 0
    rig.Share().nodeType[6] = 10;
    // The receiver is registered before OK, so the message that OK posts has somewhere to arrive.
    auto frontEnd = platform::WindowRegistration::Register("Kaldor VIGIL");
    ASSERT_TRUE(frontEnd);
    McuPoll& d = rig.Open();
    ASSERT_TRUE(d.OnOK());
    // Nodes 70 and 200 are on pages this form cannot show, yet their flags are cleared as well.
    // Node 5 is below 64 and keeps its flag.
    EXPECT_EQ(rig.Share().pollNode[70], 0);
    EXPECT_EQ(rig.Share().pollNode[200], 0);
    EXPECT_EQ(rig.Share().pollNode[5], 1);
    EXPECT_EQ(rig.Share().nodeType[5], 11);
    EXPECT_EQ(rig.Share().nodeType[100], 0);
    EXPECT_TRUE(rig.engine.planChanged);
    EXPECT_EQ(rig.engine.formCopy, NET_FORM_318E);
    EXPECT_EQ(rig.engine.pauses, 0);
    EXPECT_EQ(rig.engine.pausesAsked, 1);

    // The expected text is built from the block as OK left it, so the file has to agree with the
    // committed tables and not with the values set at the start.
    NodeInts poll{}, types{};
    std::copy(std::begin(rig.Share().pollNode), std::end(rig.Share().pollNode), poll.begin());
    std::copy(std::begin(rig.Share().nodeType), std::end(rig.Share().nodeType), types.begin());
    const std::string file = rig.PollingNode();
    EXPECT_EQ(file, PollingNodeText(poll, types));
    EXPECT_EQ(file.size(), POLLING_NODE_SIZE);
    EXPECT_EQ(file[70], '0');
    // Type 11 is written as B and type 10 as A; node 100 kept type 0.
    EXPECT_EQ(file[265 + 5], 'B');
    EXPECT_EQ(file[265 + 6], 'A');
    EXPECT_EQ(file[265 + 100], '0');
    struct stat st {};
    ASSERT_EQ(::stat((rig.env.DataDir() / POLLING_NODE_FILE).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    const auto got = frontEnd->Receive();
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, (platform::WindowMessage{0x800, 0, 0}));
}

TEST(McuPoll, PortsAndAddressesAreCheckedBeforeAnythingIsTaken)
{
    struct Case {
        int control;
        const char* text;
        bool taken;
        std::vector<std::string> range;
    };
    // The port limits are inclusive: 9001 is taken and 9002 refused. An address needs exactly four
    // parts of 0 to 255, though an empty one is accepted and parses as 0.
    const Case cases[] = {
        {IDC_PORT_EDIT + 2, "9001", true, {}},
        {IDC_PORT_EDIT + 2, "9002", false, {"0", "9001"}},
        {IDC_PORT_EDIT + 2, "-1", false, {"0", "9001"}},
        {IDC_PORT_EDIT + 2, "abc", false, {"0", "9001"}},
        {IDC_ADDRESS_EDIT + 2, "", true, {}},
        {IDC_ADDRESS_EDIT + 2, "10.1.2.3", true, {}},
        {IDC_ADDRESS_EDIT + 2, "10.1.2", false, {"0", "255"}},
        {IDC_ADDRESS_EDIT + 2, "256.1.2.3", false, {"0", "255"}},
        {IDC_ADDRESS_EDIT + 2, "1.2.3.4.5", false, {"0", "255"}},
        {IDC_ADDRESS_EDIT + 2, "1..2.3", false, {"0", "255"}},
    };
    for (const Case& c : cases) {
        PollRig rig;
        rig.Share().networkForm = NET_FORM_5XX_6XXE;
        rig.Share().tcpPort[2] = 77;
        rig.Share().tcpAddress[2] = 0x7F000001;
        McuPoll& d = rig.Open();
        EXPECT_EQ(rig.C().Text(IDC_ADDRESS_EDIT + 2), "127.0.0.1");
        // This edit is good in itself. It shows whether a refused field elsewhere on the page
        // holds back the whole page, as it should.
        rig.C().SetChecked(IDC_POLL_CHECK + 1, true);
        rig.C().SetText(c.control, c.text);
        EXPECT_EQ(d.OnOK(), c.taken) << c.text;
        if (c.taken) {
            EXPECT_TRUE(rig.host.messages.empty()) << c.text;
            EXPECT_EQ(rig.Share().pollNode[1], 1);
            continue;
        }
        EXPECT_EQ(rig.host.messages, (std::vector<RecordingDialogHost::Message>{{IDS_INT_RANGE, c.range}})) << c.text;
        // The focus goes to the field that was refused, so the user can correct it.
        EXPECT_EQ(d.FocusControl(), c.control) << c.text;
        EXPECT_EQ(d.PollCopy()[1], 0) << "nothing taken over: " << c.text;
        EXPECT_EQ(rig.Share().pollSuspend, 1) << "the dialog stays open: " << c.text;
        EXPECT_EQ(rig.engine.pausesAsked, 0);
    }
    // The first part goes into the highest byte: 10, 1, 2, 3 become 0A, 01, 02, 03.
    EXPECT_EQ(ParseAddress("10.1.2.3"), 0x0A010203u);
    EXPECT_EQ(ParseAddress(""), 0u);
    EXPECT_EQ(FormatAddress(0xC0A80001u), "192.168.0.1");
}

TEST(McuPoll, NoSelectionKeepsTypeAndFormAndNoPollSwitchesPollingOff)
{
    PollRig rig;
    // The form list offers two entries and neither is this form, so it opens with no selection and
    // OK has to keep the stored form.
    rig.Share().networkForm = NET_FORM_3;
    rig.Share().nodeType[9] = 4;
    rig.Share().pollNode[255] = 1;   // 255 does not count: nothing among 0..254 is polled
    rig.profile.WriteInt(SEC_COMM, KEY_POLL, 1);
    McuPoll& d = rig.Open();
    EXPECT_EQ(rig.C().Value(IDC_FORM_COMBO), -1);
    rig.C().SetValue(IDC_PAGE_COMBO, 1);
    d.OnSelchangePage();
    // Page 1, row 1 is node 1 * 8 + 1 = 9, whose stored type 4 has to survive an empty choice.
    rig.C().SetValue(IDC_TYPE_COMBO + 1, -1);
    ASSERT_TRUE(d.OnOK());
    EXPECT_EQ(rig.Share().networkForm, NET_FORM_3);
    EXPECT_EQ(rig.Share().nodeType[9], 4);
    EXPECT_FALSE(rig.engine.pollOn);
    EXPECT_EQ(rig.profile.GetInt(SEC_COMM, KEY_POLL, -1), 0);
    EXPECT_EQ(rig.PollingNode().size(), POLLING_NODE_SIZE);
}

TEST(McuPoll, NotPausedStaysOpenWithItsCopies)
{
    PollRig rig;
    rig.Share().networkForm = NET_FORM_5XX_6XXE;
    // The snapshot is taken before Open, so the comparison at the end also covers the polling
    // suspend value that Cancel puts back.
    const std::string before = settingstest::BlockBytes(rig.Share());
    rig.engine.acknowledge = false;
    McuPoll& d = rig.Open();
    rig.C().SetChecked(IDC_POLL_CHECK + 3, true);
    EXPECT_FALSE(d.OnOK());
    EXPECT_EQ(rig.host.MessageIds(), std::vector<int>{IDS_PLAN_NOT_PAUSED});
    EXPECT_EQ(rig.engine.pauses, 0);
    // The page was already taken into the copy when the pause failed. The tick is kept there,
    // while the block and the file are untouched.
    EXPECT_EQ(d.PollCopy()[3], 1);
    EXPECT_FALSE(std::filesystem::exists(rig.env.DataDir() / POLLING_NODE_FILE));
    d.OnCancel();
    EXPECT_EQ(settingstest::BlockBytes(rig.Share()), before);
}

TEST(McuPoll, AFileThatCannotBeWrittenIsReportedAndNothingIsPosted)
{
    PollRig rig;
    rig.Share().networkForm = NET_FORM_5XX_6XXE;
    std::filesystem::create_directories(rig.env.DataDir() / POLLING_NODE_FILE);   // cannot be replaced
    // A front end is listening here, so an empty Receive shows that nothing was posted and not
    // that nobody could receive it.
    auto frontEnd = platform::WindowRegistration::Register("Kaldor VIGIL");
    McuPoll& d = rig.Open();
    EXPECT_TRUE(d.OnOK()) << "the table is committed: the dialog closes";
    EXPECT_EQ(rig.host.messages,
              (std::vector<RecordingDialogHost::Message>{
                  {IDS_CANNOT_WRITE_FILE, {(rig.env.DataDir() / POLLING_NODE_FILE).string()}}}));
    EXPECT_FALSE(frontEnd->Receive());
}

TEST(McuPoll, UnreadableControllerNamesGiveTheDefaults)
{
    PollRig rig;
    // The rig's constructor wrote this file, so it has to be removed before Open for the built-in
    // names to be used.
    std::filesystem::remove(rig.env.DataDir() / CONTROLLER_NAME_FILE);
    rig.Open();
    EXPECT_EQ(rig.C().Items(IDC_TYPE_COMBO).size(), 18u);
    EXPECT_EQ(rig.C().Items(IDC_TYPE_COMBO)[0], "537E");
    EXPECT_EQ(rig.C().Items(IDC_FORM_COMBO)[0], "KP-318E");
}
