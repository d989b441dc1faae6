// The network-controller tools through the real engine on a pty to the simulated 318: a whole
// program installed, 256 points saved and loaded back, a save that fails keeping its file, and
// the node settings read, written and the clock set, the RCU tools, and the connection view
// of a 318 with RCUs and 537E readers carrying 537HL units.

#include "platform/Profile.h"
#include "protocol/CommandCodes.h"
#include "protocol/NetworkForm.h"
#include "server/engine/CMcuSio.h"
#include "server/tools/network/CMCUNODE.h"
#include "server/tools/network/CMcuDDC.h"
#include "server/tools/connection/CNodeOnline.h"
#include "server/tools/rcu/CPauseRCU.h"
#include "server/tools/rcu/CRcuNode.h"
#include "tests/support/FakeClock.h"
#include "tests/support/RecordingDialogHost.h"
#include "sim/SimDoorController.h"
#include "sim/SimLine.h"
#include "sim/SimNetworkController.h"
#include "sim/SimRcuModule.h"
#include "tests/support/TestEnv.h"
#include "tests/support/McuTestSupport.h"
#include "tests/support/SioRequestLink.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <random>

using namespace std::chrono_literals;

namespace {

constexpr std::uint8_t NET = 9;

class McuOnSimulator : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim.Attach(net);
        sim.Start();
        sio = StartSioOnLine(env, sim.SlavePath(), NET_FORM_318E);
        ASSERT_TRUE(sio);
        link = std::make_unique<SioLink>(*sio);
    }
    void TearDown() override
    {
        if (sio) {
            sio->Stop();
            sio->CloseLink();
        }
        sim.Stop();
    }
    std::filesystem::path Write(const char* name, const std::vector<std::uint8_t>& bytes)
    {
        const auto path = env.DataDir() / name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                     static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    static std::string Contents(const std::filesystem::path& p)
    {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    testsupport::TestEnv env;   // first: it outlives the line and the engine
    SimLine sim;
    std::shared_ptr<SimNetworkController> net = std::make_shared<SimNetworkController>(NET);
    std::unique_ptr<CMcuSio> sio;
    std::unique_ptr<SioLink> link;
    RecordingDialogHost host;
    mcutest::RecordingSleeper sleeper;
    platform::FakeClock clock{{2026, 3, 2, 8, 7, 6, 0, 2}};
    std::vector<std::uint8_t> list = {NET, 1, 100};
};

TEST_F(McuOnSimulator, AWholeProgramWithSkippedBlockStartsInstallsAsItsPayload)
{
    std::vector<std::uint8_t> payload(MCU_PROGRAM_MAX_PAYLOAD);
    std::mt19937 random(7);
    for (auto& b : payload) b = static_cast<std::uint8_t>(random() % 0x80);
    payload[0] = 0x81;      // a block would begin here: skipped
    payload[81] = 0x81;     // and at the second block's start
    payload[100] = 0x81;    // inside a block: sent with it
    std::vector<std::uint8_t> file(10, 0x55);
    file.push_back(static_cast<std::uint8_t>(payload.size()));
    file.push_back(static_cast<std::uint8_t>(payload.size() >> 8));
    file.insert(file.end(), payload.begin(), payload.end());
    host.nextFileNames = {Write("scan.drv", file).string(), Write("seq.mo1", file).string()};

    CMCUNODE dlg(*link, host, list, clock, sleeper);
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.Controls().Text(mcunode::IDC_NODE_ID), std::to_string(NET));
    dlg.OnDownloadScanProgram();
    EXPECT_EQ(net->Memory().Installed(Sim318Program::Scan), payload);
    EXPECT_EQ(net->Memory().KeptMessages(), 0u);
    dlg.OnDownloadSequenceProgram();
    EXPECT_EQ(net->Memory().Installed(Sim318Program::Sequence), payload);
    EXPECT_TRUE(net->Memory().SequenceRunning());
    EXPECT_EQ(host.MessageIds(), (std::vector<int>{IDS_MCU_POWER_CYCLE, IDS_MCU_POWER_CYCLE}));
    EXPECT_EQ(dlg.Progress().Value(), dlg.Progress().Maximum());
}

TEST_F(McuOnSimulator, NodeSettingsWrittenAndTheClockSet)
{
    CMCUNODE dlg(*link, host, list, clock, sleeper);
    dlg.OnInitDialog();
    dlg.Controls().SetText(mcunode::IDC_LAST_READER, "77");
    dlg.OnOK();
    EXPECT_EQ(net->Memory().Config()[6], 77);
    dlg.OnTimeSync();
    EXPECT_EQ(dlg.Controls().Text(mcunode::IDC_YEAR), "2026");
    EXPECT_EQ(dlg.Controls().Text(mcunode::IDC_MONTH), "3");
    EXPECT_EQ(dlg.Controls().Text(mcunode::IDC_WEEKDAY), "MOM");
    EXPECT_EQ(host.MessageIds(), std::vector<int>{IDS_MCU_POWER_CYCLE});
    dlg.OnStopScan();
    EXPECT_FALSE(net->Scanning());
    dlg.OnStartScan();
    EXPECT_TRUE(net->Scanning());
}

TEST_F(McuOnSimulator, SaveThenLoadRestores256Points)
{
    std::vector<std::array<std::uint8_t, SIM_318_POINT_SIZE>> points(SIM_318_POINTS);
    for (std::size_t p = 0; p < points.size(); ++p) {
        points[p].fill(static_cast<std::uint8_t>(p));
        points[p][0] = static_cast<std::uint8_t>(p % 5);
        net->Memory().SetPoint(p, points[p]);
    }
    const auto path = env.DataDir() / "points.mio";
    CMcuDDC dlg(*link, host, list, sleeper);
    dlg.OnInitDialog();
    host.nextFileNames = {path.string()};
    dlg.OnSaveFile();
    const std::string saved = Contents(path);
    ASSERT_EQ(saved.size(), MIO_FILE_SIZE);
    for (std::size_t p = 0; p < SIM_318_POINTS; ++p) {
        ASSERT_EQ(std::memcmp(points[p].data(), saved.data() + p * 40, 40), 0) << p;
        net->Memory().SetPoint(p, {});
    }
    host.nextFileNames = {path.string()};
    dlg.OnDownload();
    for (std::size_t p = 0; p < SIM_318_POINTS; ++p) ASSERT_EQ(net->Memory().Point(p), points[p]) << p;
    EXPECT_EQ(host.MessageIds(), std::vector<int>{});
}

// Each silent attempt waits out the line's read time-out (3 x 5 of them at point 17).
TEST_F(McuOnSimulator, ASaveSilentFromPoint17KeepsTheOldFile)
{
    const auto path = Write("points.mio", std::vector<std::uint8_t>(MIO_FILE_SIZE, 0x5A));
    const std::string before = Contents(path);
    sim.SetFault(NET, {SimFaultKind::SilentFromPoint, -1, {}, -1, 17});
    CMcuDDC dlg(*link, host, list, sleeper);
    dlg.OnInitDialog();
    host.nextFileNames = {path.string()};
    dlg.OnSaveFile();
    EXPECT_EQ(host.MessageIds(), std::vector<int>{IDS_COMM_ERROR});
    EXPECT_EQ(dlg.Progress().Value(), 18);
    EXPECT_EQ(Contents(path), before);
    EXPECT_EQ(sleeper.waits.size(), 5u);
}

// The pause mask read, one box toggled, written back through the engine.
TEST_F(McuOnSimulator, PauseMaskRoundTrip)
{
    std::array<std::uint8_t, SIM_318_PAUSE_MASK_SIZE> mask{};
    mask[2] = 0x10;   // RCU 20 stopped
    net->Memory().SetPauseMask(mask);
    CPauseRCU dlg(*link, host, list);
    dlg.OnInitDialog();
    ASSERT_TRUE(dlg.MaskValid());
    dlg.Controls().SetValue(pausercu::IDC_RANGE, 1);
    dlg.OnSelchangeRange();
    EXPECT_EQ(dlg.Controls().Text(pausercu::IDC_FIRST_BOX + 9), "020:STOP");
    dlg.OnToggle(9);
    dlg.OnToggle(0);   // RCU 11: byte 1, bit 3
    ASSERT_TRUE(dlg.WriteMask(NET));
    mask[2] = 0x00;
    mask[1] = 0x08;
    EXPECT_EQ(net->Memory().PauseMask(), mask);
}

// An IO8 behind the 318 read at "ANY", two channels changed and renumbered from 7 to 8.
TEST_F(McuOnSimulator, Io8SetUpThroughThe318)
{
    auto io8 = std::make_shared<SimRcuModule>(7, std::array<std::uint8_t, SIM_RCU_PARAMETERS>{7, 5, 0xAA, 0x0F, 0xBB, 0x05, 8, 0, 0});
    net->AttachSubNode(io8);
    CRcuNode dlg(*link, host, list);
    dlg.OnInitDialog();
    dlg.OnRead();   // "ANY"
    ASSERT_FALSE(dlg.CloseRequested());
    EXPECT_EQ(dlg.Controls().Value(rcunode::IDC_FIRST_MODE + 0), 3);   // DI-NC
    dlg.Controls().SetValue(rcunode::IDC_FIRST_MODE + 0, 2);           // DI-NO
    dlg.Controls().SetValue(rcunode::IDC_FIRST_MODE + 7, 1);           // DO-ON
    dlg.Controls().SetText(rcunode::IDC_NODE, "8");
    dlg.OnWrite();
    EXPECT_EQ(io8->Parameters(), (std::array<std::uint8_t, SIM_RCU_PARAMETERS>{8, 5, 0xAA, 0x0F, 0xBB, 0x84, 8, 0, 0}));
    EXPECT_EQ(io8->Number(), 8);
    EXPECT_TRUE(host.messages.empty());
}

// The connection view of a 318 with three RCU modules and 537E readers 4 to 6 behind it
// (reader 5 absent, so failing), reader 4 carrying 537HL units 1 and 10 (10 failing).
TEST_F(McuOnSimulator, ConnectionViewOfA318WithRcusAndReaders)
{
    std::array<std::uint8_t, SIM_318_CONFIG_SIZE> config = net->Memory().Config();
    config[2] = 2;   // D
    config[4] = 0;   // A
    config[5] = 3;   // O
    config[6] = 6;   // R
    ASSERT_EQ(net->Memory().Handle(CMD_MCU_WRITE_CONFIG, config.data(), config.size())->code, RSP_ACK);
    for (std::uint8_t r = 1; r <= 3; ++r)
        net->AttachSubNode(std::make_shared<SimRcuModule>(r, std::array<std::uint8_t, SIM_RCU_PARAMETERS>{r, 0}));
    auto reader4 = std::make_shared<SimDoorController>(4);
    reader4->HlUnits().Set(1);
    reader4->HlUnits().Set(10, 0x83);
    net->AttachSubNode(reader4);
    net->AttachSubNode(std::make_shared<SimDoorController>(6));
    ShareBlock& share = *sio->Share();
    share.pollNode[NET] = 1;
    share.failCount[NET] = 0;
    share.readerType[NET] = 1;
    const std::size_t before = sim.ReceivedFrames().size();

    CNodeOnline view(*link, host, NodeOnlineSnapshot::From(share), {}, "ROOT");
    view.OnInitDialog();
    ASSERT_TRUE(view.Built());
    EXPECT_EQ(sim.ReceivedFrames().size() - before, 3u + 2u);   // units of readers 4 and 6
    ASSERT_EQ(view.Tree().children.size(), 1u);
    const NodeTreeItem& node = view.Tree().children[0];
    EXPECT_EQ(node.text, "KP-318E(09)");
    std::vector<std::pair<std::string, int>> subs;
    for (const auto& c : node.children) subs.emplace_back(c.text, c.image);
    EXPECT_EQ(subs, (std::vector<std::pair<std::string, int>>{{"537E(006)", 1}, {"537E(005)", 2}, {"537E(004)", 1},
                                                             {"RCU_AO(003)", 1}, {"RCU_DIO(002)", 1}, {"RCU_DIO(001)", 1}}));
    const auto& units = node.children[2].children;
    ASSERT_EQ(units.size(), 2u);
    EXPECT_EQ(units[0].text, "537HL(10)");
    EXPECT_EQ(units[0].image, NODE_IMAGE_FAILING);
    EXPECT_EQ(units[1].text, "537HL(01)");
    EXPECT_EQ(units[1].image, NODE_IMAGE_ONLINE);
    EXPECT_TRUE(node.children[0].children.empty());
    EXPECT_TRUE(host.messages.empty());

    // Status blocks one state short: every sub-node unknown, no unit asked.
    SimFault shortStatus;
    shortStatus.kind = SimFaultKind::ShortData;
    shortStatus.command = CMD_MCU_READ_CHANNEL_STATUS;
    sim.SetFault(NET, shortStatus);
    const std::size_t second = sim.ReceivedFrames().size();
    CNodeOnline again(*link, host, NodeOnlineSnapshot::From(share), {}, "ROOT");
    again.OnInitDialog();
    EXPECT_EQ(sim.ReceivedFrames().size() - second, 3u);
    ASSERT_EQ(again.Tree().children.at(0).children.size(), 6u);
    for (const auto& c : again.Tree().children[0].children) {
        EXPECT_EQ(c.image, NODE_IMAGE_OTHER) << c.text;
        EXPECT_TRUE(c.children.empty()) << c.text;
    }
}

} // namespace
