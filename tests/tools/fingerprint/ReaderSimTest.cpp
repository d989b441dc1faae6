// The reader editor against the simulated fingerprint reader: in process through its answers,
// and once through the real engine and serial road on a pty.

#include "server/tools/fingerprint/CDlgEdit624.h"
#include "server/tools/fingerprint/CEdit624Alarm.h"

#include "platform/Profile.h"
#include "protocol/CommandCodes.h"
#include "protocol/NetworkForm.h"
#include "server/engine/CMcuSio.h"
#include "tests/support/RecordingDialogHost.h"
#include "server/dialogs/ToolStrings.h"
#include "sim/SimFpReader.h"
#include "sim/SimLine.h"
#include "sim/SimNetworkController.h"
#include "tests/support/TestEnv.h"
#include "tests/support/WaitFor.h"
#include "tests/support/RecordingSleeper.h"
#include "tests/support/SimNodesLink.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

using namespace std::chrono_literals;
using toolstest::SimNodesLink;

namespace {

std::string Slurp(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class ReaderSimTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(env.DataDir());
        share->networkForm = NET_FORM_5XX_6XXE;
        share->pollNode[5] = 1;
    }
    std::unique_ptr<CDlgEdit624> Dialog()
    {
        auto d = std::make_unique<CDlgEdit624>(link, host, *share, env.DataDir().string(), &sleeper);
        d->OnInitDialog();
        return d;
    }

    testsupport::TestEnv env;
    std::unique_ptr<ShareBlock> share = std::make_unique<ShareBlock>();
    SimNodesLink link;
    RecordingDialogHost host;
    toolstest::RecordingSleeper sleeper;
};

} // namespace

TEST_F(ReaderSimTest, RenumberedReaderAnswersAtItsNewNumberWithWhatWasWritten)
{
    auto reader = std::make_shared<SimFpReader>(5, 117);
    link.Attach(reader);
    auto dlg = Dialog();
    dlg->Controls().SetValue(IDC_624_NODE_CHOICE, 5);
    dlg->OnRead();
    ASSERT_TRUE(host.messages.empty());
    dlg->Controls().SetNumber(IDC_624_NEW_NODE, 12);
    dlg->Controls().SetNumber(IDC_624_DOOR_OPEN, 615);   // 1.5 s
    dlg->Controls().SetNumber(IDC_624_HELP_CODE1, 9999);
    dlg->Controls().SetChecked(1410, false);
    dlg->OnWrite();
    ASSERT_TRUE(host.messages.empty());
    EXPECT_EQ(reader->Number(), 12);
    EXPECT_EQ(share->pollNode[5], 0);
    EXPECT_EQ(share->pollNode[12], 0);
    EXPECT_EQ(Slurp(env.DataDir() / "UpdateNode.txt"), "CTL:005 to 012\r\n");

    auto again = Dialog();
    again->Controls().SetValue(IDC_624_NODE_CHOICE, 12);
    again->OnRead();
    ASSERT_TRUE(host.messages.empty());
    EXPECT_EQ(again->CurrentNode(), 12);
    EXPECT_EQ(again->Controls().Text(IDC_624_DOOR_OPEN), "615");
    EXPECT_EQ(again->Controls().Text(IDC_624_HELP_CODE1), "9999");
    EXPECT_FALSE(again->Controls().Checked(1410));
    EXPECT_EQ(reader->Snapshot().doorOpen, 150);
}

TEST_F(ReaderSimTest, RelayedBehindANetworkControllerFromAllNodes)
{
    share->networkForm = NET_FORM_318E;
    auto net = std::make_shared<SimNetworkController>(255 - 1);
    auto reader = std::make_shared<SimFpReader>(9, 70);
    net->AttachSubNode(reader);
    // The outer DID is 255: any network controller on the line that has the reader relays.
    link.Attach(net);
    auto dlg = Dialog();
    dlg->Controls().SetValue(IDC_624_NODE_CHOICE, 0);   // "XXX"
    dlg->OnRead();
    ASSERT_TRUE(host.messages.empty());
    EXPECT_EQ(dlg->CurrentNode(), 9);
    EXPECT_TRUE(dlg->Controls().Enabled(IDC_624_STANDBY));
    dlg->OnClearRecords();
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(reader->Snapshot().records, 0);
    EXPECT_GE(net->Relays(), 5);
}

TEST_F(ReaderSimTest, FirmwareGatesAndFaultsPerCommand)
{
    // Firmware 36: the editor sends no record-limit or options command (the reader would
    // refuse them), so read and write go through.
    {
        auto old = std::make_shared<SimFpReader>(5, 36);
        SimNodesLink l;
        l.Attach(old);
        CDlgEdit624 dlg(l, host, *share, env.DataDir().string(), &sleeper);
        dlg.OnInitDialog();
        dlg.Controls().SetValue(IDC_624_NODE_CHOICE, 5);
        dlg.OnRead();
        dlg.OnWrite();
        EXPECT_TRUE(host.messages.empty());
    }
    struct Case {
        std::uint8_t command;
        SimCommandFault fault;
    };
    const Case cases[] = {{CMD_READ_PARAMETERS, SimCommandFault::Silence},
                          {CMD_READ_HELP_CODES, SimCommandFault::WrongCode},
                          {CMD_FP_READ_RECORD_LIMIT, SimCommandFault::ShortReply},
                          {CMD_FP_READ_OPTIONS, SimCommandFault::BadChecksum}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        host.messages.clear();
        auto reader = std::make_shared<SimFpReader>(5, 117);
        reader->SetCommandFault(c.command, c.fault);
        SimNodesLink l;
        l.Attach(reader);
        CDlgEdit624 dlg(l, host, *share, env.DataDir().string(), &sleeper);
        dlg.OnInitDialog();
        dlg.Controls().SetValue(IDC_624_NODE_CHOICE, 5);
        dlg.OnRead();
        EXPECT_EQ(host.MessageIds(), std::vector<int>{IDS_COMM_ERROR});
        EXPECT_FALSE(dlg.Controls().Enabled(IDC_624_WRITE));
    }
}

TEST(ReaderSimPty, ReadWriteAndScheduleThroughTheEngine)
{
    testsupport::TestEnv env;   // first: outlives the engine's thread
    SimLine sim;
    auto reader = std::make_shared<SimFpReader>(5, 117);
    sim.Attach(reader);
    sim.Start();
    env.LinkDevice("COM1", sim.SlavePath());

    platform::Profile profile("537Server");
    profile.WriteString("Files", "Path", env.DataDir().string());
    profile.WriteString("Files", "UserMap", "VelmorShare.map");
    profile.WriteString("Comm", "Port", "COM1");
    profile.WriteString("Comm", "Poll", "0");   // only the dialog's requests on the line
    std::filesystem::create_directories(env.DataDir());
    toolstest::RecordingSleeper startWait;
    CMcuSio::Parts parts;
    parts.sleeper = std::shared_ptr<LinkSleeper>(&startWait, [](LinkSleeper*) {});   // no 3 s start wait
    auto sio = std::make_unique<CMcuSio>(profile, parts);
    ASSERT_EQ(sio->OpenLink(), 1);
    ASSERT_EQ(sio->Start(), 1);
    ASSERT_EQ(sio->RunLinkThread(), 1);
    ShareBlock& share = *sio->Share();
    share.networkForm = NET_FORM_5XX_6XXE;
    share.pollNode[5] = 1;

    struct SioLink final : RequestLink {
        CMcuSio& sio;
        explicit SioLink(CMcuSio& s) : sio(s) {}
        int Transact(std::size_t len, std::span<std::uint8_t, REQUEST_BUFFER_SIZE> request,
                     std::span<std::uint8_t, REQUEST_BUFFER_SIZE> reply) override
        {
            return sio.Transact(len, request, reply);
        }
    } link(*sio);
    RecordingDialogHost host;
    toolstest::RecordingSleeper sleeper;
    CDlgEdit624 dlg(link, host, share, env.DataDir().string(), &sleeper);
    dlg.OnInitDialog();
    dlg.Controls().SetValue(IDC_624_NODE_CHOICE, 0);   // "XXX": DID 255
    dlg.OnRead();
    ASSERT_TRUE(host.messages.empty());
    EXPECT_EQ(dlg.CurrentNode(), 5);
    dlg.Controls().SetNumber(IDC_624_NEW_NODE, 12);
    dlg.OnWrite();
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(reader->Number(), 12);
    EXPECT_EQ(share.pollNode[5], 0);

    host.dialogs[IDD_EDIT_624_ALARM] = [](DialogLogic& logic) {
        auto& alarm = dynamic_cast<CEdit624Alarm&>(logic);
        alarm.ReadDays();
        alarm.OnInitDialog();
        alarm.Controls().SetValue(IDC_ALARM_TIME0 + 1, 12 * 60 + 30);
        return alarm.OnOK();
    };
    CDlgEdit624 again(link, host, share, env.DataDir().string(), &sleeper);
    again.OnInitDialog();
    again.Controls().SetValue(IDC_624_NODE_CHOICE, 12);
    again.OnRead();
    again.OnTimedDevice();
    EXPECT_TRUE(host.messages.empty());
    const auto day = reader->Snapshot().days[0];
    EXPECT_EQ(day[0], 0x02);
    EXPECT_EQ(day[1], 0xEE);

    EXPECT_EQ(sio->Stop(), 1);
    sio->CloseLink();
    sio.reset();
    sim.Stop();
}
