// The plan dialogs against the real engine and link thread, the simulator on a pty and on
// loopback: the next pass polls what the dialog's OK wrote, byte for byte.

#include "platform/Profile.h"
#include "protocol/NetworkForm.h"
#include "server/app/SioAppEngine.h"
#include "server/engine/CMcuSio.h"
#include "server/engine/LinkTimeouts.h"
#include "server/settings/CommSettings.h"
#include "server/settings/McuPoll.h"
#include "server/settings/MessageImport.h"
#include "server/settings/SettingsStrings.h"
#include "server/dialogs/PlanFieldsWriter.h"
#include "records/DutyRecord.h"
#include "server/tools/network/CMcu537.h"
#include "tests/support/RecordingDialogHost.h"
#include "sim/SimDoorController.h"
#include "sim/SimLine.h"
#include "sim/SimNetworkController.h"
#include "sim/SimTcpServer.h"
#include "platform/WindowDirectory.h"
#include "server/tcp/TcpLink.h"
#include "tests/engine/CMcuSioTestPeer.h"
#include "tests/engine/EngineFakes.h"
#include "tests/support/Hex.h"
#include "tests/support/TestEnv.h"
#include "tests/support/WaitFor.h"
#include "tests/tcp/TcpTestRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <iterator>

using testsupport::ToHex;
using testsupport::WaitFor;
using namespace std::chrono_literals;

namespace {

// Compares whole frames as hex text, so a frame with the right node but one other byte changed
// does not count.
bool Heard(const std::vector<std::vector<std::uint8_t>>& frames, const std::string& hex)
{
    return std::any_of(frames.begin(), frames.end(), [&](const auto& f) { return ToHex(f) == hex; });
}

// Holds the link thread between a frame's write and its reply's read while the gate is shut:
// a thread mid-exchange that cannot acknowledge a pause.
class GateSleeper final : public LinkSleeper {
public:
    void Sleep(std::chrono::milliseconds d) override
    {
        // Other waits return at once. Only the wait between a write and its reply holds the
        // thread, so it is stopped at a known point of the exchange.
        if (d != SERIAL_TURNAROUND_WAIT) return;
        std::unique_lock lock(mutex_);
        // Counted before the wait starts, so Holding turns true once the thread is at the gate.
        // With the gate open the wait returns without letting the mutex go, and the brief count is
        // never seen from outside.
        ++held_;
        cv_.notify_all();
        // The wait gives up the mutex, which lets Open and Holding take it meanwhile. The
        // condition is checked again on every wake-up, so a spurious one does not let the thread
        // through.
        cv_.wait(lock, [this] { return open_; });
        --held_;
    }
    void Shut()
    {
        std::lock_guard lock(mutex_);
        open_ = false;
    }
    void Open()
    {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        // Notified after the lock is gone, so the woken thread can take the mutex at once.
        cv_.notify_all();
    }
    bool Holding()
    {
        std::lock_guard lock(mutex_);
        return held_ > 0;
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    // Open at first, so that starting the engine is not held up; a test shuts the gate when it
    // needs to.
    bool open_ = true;
    int held_ = 0;
};

// A real engine with its settings, its request link and a recording host in place of the dialogs.
// Call Start first, then fill the shared block, and only then run the link thread, so that its
// first pass already finds the test's plan.
struct EngineOnLine {
    testsupport::TestEnv env;   // first: outlives the engine's thread
    platform::Profile profile{"537Server"};
    std::unique_ptr<CMcuSio> sio;
    std::unique_ptr<SioAppEngine> app;
    std::unique_ptr<EngineRequestLink> link;
    RecordingDialogHost host;

    // Has to return void because ASSERT_EQ leaves the function with a bare return. A device that
    // the port name refers to must be linked before this call, since the port is opened here.
    void Start(const std::string& port, std::shared_ptr<TcpRoad> tcp = {}, std::shared_ptr<LinkSleeper> sleeper = {})
    {
        std::filesystem::create_directories(env.DataDir());
        profile.WriteString("Files", "Path", env.DataDir().string());
        profile.WriteString("Files", "UserMap", "VelmorShare.map");
        profile.WriteString("Comm", "Port", port);
        profile.WriteInt("Comm", "Poll", 1);
        CMcuSio::Parts parts;
        // Without a sleeper of its own, a test gets one that does not wait, so the passes follow
        // each other without the real line delays.
        parts.sleeper = sleeper ? std::move(sleeper) : std::make_shared<enginefakes::NoSleep>();
        parts.tcp = std::move(tcp);
        sio = std::make_unique<CMcuSio>(profile, parts);
        ASSERT_EQ(sio->OpenLink(), 1);
        ASSERT_EQ(sio->Start(), 1);
        // app is built on the engine and link on app, so they are made in this order, and neither
        // is to be used after Stop has destroyed the engine.
        app = std::make_unique<SioAppEngine>(*sio);
        link = std::make_unique<EngineRequestLink>(*app);
    }
    ShareBlock& Share() { return *sio->Share(); }
    void Stop()
    {
        // A second call does nothing. The destructor calls Stop again after a test's own call, and
        // it is the only call when an ASSERT leaves the test early.
        if (!sio) return;
        sio->Stop();
        sio->CloseLink();
        sio.reset();
    }
    ~EngineOnLine() { Stop(); }
};

} // namespace

TEST(PlanOnTheLink, ReaderTablesOkPollsTheNewSubNodesOnTheNextPass)
{
    SimLine sim;
    // Network controller 2 with door controller 7 behind it: 2 is the node polled directly, and 7
    // is reached only through a relayed poll.
    auto controller = std::make_shared<SimNetworkController>(2);
    controller->AttachSubNode(std::make_shared<SimDoorController>(7));
    sim.Attach(controller);
    sim.Start();
    EngineOnLine e;
    e.env.LinkDevice("COM1", sim.SlavePath());
    e.Start("COM1");
    ShareBlock& b = e.Share();
    b.networkForm = NET_FORM_318E;
    // Set along with the block's form, because the engine keeps its own copy of it.
    e.sio->SetNetworkFormCopy(NET_FORM_318E);
    // Clears the flags first so that node 2 is the only one polled and the frames on the line come
    // from it alone.
    std::fill(std::begin(b.pollNode), std::end(b.pollNode), 0);
    b.pollNode[2] = 1;
    ASSERT_EQ(e.sio->RunLinkThread(), 1);
    // Waits for a direct poll of node 2 before the dialog opens, so the change is made while the
    // thread is already polling.
    ASSERT_TRUE(WaitFor([&] { return Heard(sim.ReceivedFrames(), "7E 04 02 25 D8 FF"); }, 20s));

    struct Case {
        int kind;
        const char* frame;   // the relayed poll of reader 7
    };
    // The received frames pile up over both rounds. The two expected frames differ, 25 against 41
    // after the reader number, so the second wait cannot be met by a frame from the first.
    for (const Case c : {Case{1, "7E 07 02 47 02 07 25 9A 11"}, Case{2, "7E 07 02 47 02 07 41 FE 91"}}) {
        // Runs in place of the user while the dialog is shown: it fills the controls and hands
        // back what OnOK returns. The cast holds because this entry is looked up by the dialog's
        // own identifier.
        e.host.dialogs[IDD_MCU_537] = [&](DialogLogic& l) {
            auto& d = static_cast<CMcu537&>(l);
            d.Controls().SetValue(IDC_537_318_COMBO, 2);
            // The selection handler is called by hand here, ahead of the kind and the entry, so
            // that these two are filled in for controller 2.
            d.OnSelchange318();
            d.Controls().SetValue(IDC_537_KIND_COMBO, c.kind);
            d.Controls().SetText(IDC_537_ENTRY, "7");
            return d.OnOK();
        };
        Run537ENodesOn318(*e.app, e.host);
        EXPECT_TRUE(e.host.messages.empty());
        // The one entry typed lands in the first sub-node slot of node 2.
        EXPECT_EQ(b.subNode[2][0], 7);
        EXPECT_EQ(b.readerType[2], c.kind);
        EXPECT_TRUE(WaitFor([&] { return Heard(sim.ReceivedFrames(), c.frame); }, 20s)) << c.frame;
    }
    e.Stop();
    sim.Stop();
}

// The dialog takes ports 0..9001: the simulator serves on free ones in that range.
std::uint16_t ServeInDialogRange(SimTcpServer& sim, std::uint16_t from)
{
    // Serve gives back the port it got, so a port already in use fails the comparison and the next
    // one is tried. The result is 0 when the whole range is taken, which the caller checks.
    for (std::uint16_t p = from; p <= TCP_PORT_MAX; ++p)
        if (sim.Serve(std::make_shared<SimDoorController>(1), p) == p) return p;
    return 0;
}

TEST(PlanOnTheLink, NetworkPlanOkMovesATcpNodeToItsNewPort)
{
    tcptest::KitScope kit;
    SimTcpServer tcpSim;
    const std::uint16_t portA = ServeInDialogRange(tcpSim, 8300);
    // Starts one above the first port, so the two are different and a move between them can be
    // seen.
    const std::uint16_t portB = ServeInDialogRange(tcpSim, static_cast<std::uint16_t>(portA + 1));
    ASSERT_TRUE(portA && portB);
    tcpSim.Start();
    EngineOnLine e;
    e.Start("COM7", std::make_shared<TcpLink>());
    // No device is linked for COM7, and the engine comes up with TCP/IP as its only link. The rest
    // of the test depends on that.
    ASSERT_EQ(e.sio->LinkMode(), LINK_TCPIP_ONLY);
    ShareBlock& b = e.Share();
    b.networkForm = NET_FORM_5XX_6XXE;
    e.sio->SetNetworkFormCopy(NET_FORM_5XX_6XXE);
    std::fill(std::begin(b.pollNode), std::end(b.pollNode), 0);
    b.pollNode[1] = 1;
    b.tcpNode[1] = 1;
    b.tcpAddress[1] = tcptest::LOOPBACK;
    b.tcpPort[1] = portA;
    // Registered before the dialog runs, so the window that is to be told about the new plan
    // exists when the message is sent.
    auto frontEnd = platform::WindowRegistration::Register("Kaldor VIGIL");
    ASSERT_TRUE(frontEnd);
    ASSERT_EQ(e.sio->RunLinkThread(), 1);
    // The old port must have been polled first; otherwise there would be no kept connection for
    // the OK to drop.
    ASSERT_TRUE(WaitFor([&] { return tcpSim.Stats(portA).framesReceived > 0; }, 20s));

    e.host.dialogs[IDD_MCU_POLL] = [&](DialogLogic& l) {
        auto& d = static_cast<McuPoll&>(l);
        EXPECT_EQ(d.Controls().Text(IDC_PORT_EDIT + 1), std::to_string(portA));
        // Node n has its port field at IDC_PORT_EDIT + n, so this changes node 1 and leaves its
        // address as it was.
        d.Controls().SetText(IDC_PORT_EDIT + 1, std::to_string(portB));
        return d.OnOK();
    };
    RunNetworkPlan(*e.app, e.host, e.profile, e.env.DataDir());
    EXPECT_TRUE(e.host.messages.empty());
    EXPECT_EQ(b.tcpPort[1], portB);
    // Polling is not left suspended after the OK; the waits below need the thread to go on.
    EXPECT_EQ(b.pollSuspend, 0);
    // The kept connection to the old port is dropped, the new port polled.
    EXPECT_TRUE(WaitFor([&] { return tcpSim.Stats(portA).closedByPeer > 0; }, 20s));
    EXPECT_TRUE(WaitFor([&] { return Heard(tcpSim.ReceivedFrames(portB), "7E 04 01 25 DB 01"); }, 20s));
    const auto got = frontEnd->Receive();
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, (platform::WindowMessage{0x800, 0, 0}));
    e.Stop();
    tcpSim.Stop();
}

// The import through the running engine: the link thread paused and resumed, each record
// appended to the day's file and applied to the attendance file by the engine's own store.
TEST(PlanOnTheLink, ImportAppliesRecordsThroughTheEnginesStore)
{
    EngineOnLine e;
    e.Start("COM7", std::make_shared<TcpLink>());
    std::fill(std::begin(e.Share().pollNode), std::end(e.Share().pollNode), 0);
    ASSERT_EQ(e.sio->RunLinkThread(), 1);
    // Two attendance events of user 4 on 1 March 2008, 08:00 and 17:30, then 50 stray bytes.
    auto attendance = [](int hour, int minute) {
        std::string r(MESSAGE_RECORD_SIZE, '\0');
        r[1] = 9;
        r[4] = static_cast<char>(minute);
        r[5] = static_cast<char>(hour);
        r[6] = 7;
        r[7] = 1;
        r[8] = 3;
        r[9] = 8;
        r[12] = 4;
        return r;
    };
    const std::string records = attendance(8, 0) + attendance(17, 30);
    const auto source = e.env.Root() / "20080301.msg";
    std::ofstream(source, std::ios::binary) << records << std::string(50, '\x77');
    struct Direct final : ProgressRunner {
        void Run(std::size_t, const std::function<void(ImportProgress&)>& job) override
        {
            ImportProgress p;
            job(p);
        }
    } runner;
    e.host.nextFileNames = {source.string()};
    OnImportMessageFile(*e.app, e.host, runner, e.env.DataDir());
    EXPECT_EQ(e.host.MessageIds(), std::vector<int>{IDS_IMPORT_DONE});

    std::ifstream msg(e.env.DataDir() / "20080301.msg", std::ios::binary);
    const std::string appended((std::istreambuf_iterator<char>(msg)), std::istreambuf_iterator<char>());
    EXPECT_EQ(appended, records);
    std::ifstream dut(e.env.DataDir() / "20080301.dut", std::ios::binary);
    const std::string duty((std::istreambuf_iterator<char>(dut)), std::istreambuf_iterator<char>());
    ASSERT_EQ(duty.size(), 5000u * DUTY_RECORD_SIZE);
    EXPECT_EQ(ToHex(reinterpret_cast<const std::uint8_t*>(duty.data()) + 4 * DUTY_RECORD_SIZE, DUTY_RECORD_SIZE),
              // count 2, no undo, 08:00 in slot 0 and 17:30 in the last slot.
              "00 00 00 00 00 00 02 00 00 00 00 00 FF FF FF FF 00 00 00 00 00 00 00 00 00 00 00 00 "
              "E0 01 00 00 00 00 00 00 00 00 00 00 00 00 1A 04 00 00 00 00");
    EXPECT_FALSE(CMcuSioTestPeer::PauseRequested(*e.sio)) << "resumed";
}

// The communication settings' port change against the real link thread: polling on COM1,
// the OK choosing COM2 reopens under the acknowledged pause and the next polls reach COM2.
TEST(CommOnTheLink, AChangedPortIsPolledAfterTheReopen)
{
    SimLine first;
    SimLine second;
    // Both lines have a controller at node 1, so the poll looks the same on either, and only the
    // line that hears it tells which port is open.
    first.Attach(std::make_shared<SimDoorController>(1));
    second.Attach(std::make_shared<SimDoorController>(1));
    first.Start();
    second.Start();
    EngineOnLine e;
    e.env.LinkDevice("COM1", first.SlavePath());
    e.env.LinkDevice("COM2", second.SlavePath());
    e.Start("COM1");
    std::fill(std::begin(e.Share().pollNode), std::end(e.Share().pollNode), 0);
    e.Share().pollNode[1] = 1;
    ASSERT_EQ(e.sio->RunLinkThread(), 1);
    auto polledNode1 = [](const SimLine& s) {
        const auto frames = s.ReceivedFrames();
        // Matches any frame to node 1 and not one exact command. The size is tested first, so a
        // short frame is not read past its end.
        return std::any_of(frames.begin(), frames.end(),
                           [](const auto& f) { return f.size() > 3 && f[0] == 0x7E && f[2] == 0x01; });
    };
    ASSERT_TRUE(WaitFor([&] { return polledNode1(first); }, 20s));
    // COM2 is silent before the change, so polls heard there later can only come from the reopen.
    EXPECT_TRUE(second.ReceivedFrames().empty());

    e.host.dialogs[IDD_COMM_SET] = [](DialogLogic& l) {
        auto& c = static_cast<CCommSet&>(l);
        // The test sets each radio control by itself, so the old choice is cleared before the
        // second port is chosen.
        c.Controls().SetChecked(COMM_LINK_RADIOS[0], false);
        c.Controls().SetChecked(COMM_LINK_RADIOS[1], true);
        // Polling stays switched on, as it was at the start; the test then waits for polls on the
        // new port.
        c.Controls().SetChecked(IDC_COMM_POLL_CHECK, true);
        c.OnOK();
        return true;
    };
    OnSerialPortSettings(*e.app, e.profile, *e.link, e.host);
    EXPECT_TRUE(e.host.messages.empty());
    EXPECT_EQ(e.profile.GetString("Comm", "Port"), "COM2");
    EXPECT_TRUE(WaitFor([&] { return polledNode1(second); }, 20s));
    e.Stop();
    first.Stop();
    second.Stop();
}

// A link thread held mid-exchange never acknowledges: when the bound runs out the port is not
// written, nothing is closed, and the polls go on on the old port once the thread moves.
TEST(CommOnTheLink, AThreadThatNeverAcknowledgesChangesNothing)
{
    SimLine first;
    SimLine second;
    first.Attach(std::make_shared<SimDoorController>(1));
    second.Attach(std::make_shared<SimDoorController>(1));
    first.Start();
    second.Start();
    auto gate = std::make_shared<GateSleeper>();
    EngineOnLine e;
    e.env.LinkDevice("COM1", first.SlavePath());
    e.env.LinkDevice("COM2", second.SlavePath());
    // The gate is still open during Start and is shut only afterwards, just before the link thread
    // runs, so the thread's first exchange is the one held.
    e.Start("COM1", {}, gate);
    std::fill(std::begin(e.Share().pollNode), std::end(e.Share().pollNode), 0);
    e.Share().pollNode[1] = 1;
    gate->Shut();
    ASSERT_EQ(e.sio->RunLinkThread(), 1);
    // Asking for the pause before the thread is held could let it acknowledge between two
    // exchanges, and the test would then show the wrong case.
    ASSERT_TRUE(WaitFor([&] { return gate->Holding(); }, 20s));

    e.host.dialogs[IDD_COMM_SET] = [](DialogLogic& l) {
        auto& c = static_cast<CCommSet&>(l);
        c.Controls().SetChecked(COMM_LINK_RADIOS[0], false);
        c.Controls().SetChecked(COMM_LINK_RADIOS[1], true);
        c.Controls().SetChecked(IDC_COMM_POLL_CHECK, true);
        c.OnOK();
        return true;
    };
    OnSerialPortSettings(*e.app, e.profile, *e.link, e.host);
    EXPECT_EQ(e.host.MessageIds(), std::vector<int>{IDS_PLAN_NOT_PAUSED});
    // The wait for the acknowledgement went through the host exactly once and was not tried again.
    EXPECT_EQ(e.host.modalWaits, 1);
    // The port is stored only after the pause is acknowledged, so the settings still match the
    // line that is open.
    EXPECT_EQ(e.profile.GetString("Comm", "Port"), "COM1");
    // The gate is still shut here, so the request was withdrawn by the side that made it and not
    // by the link thread.
    EXPECT_FALSE(CMcuSioTestPeer::PauseRequested(*e.sio)) << "released";

    // Counted while the thread is held. Asking for more than two further frames means at least
    // three, so a frame already on its way when the count was taken cannot satisfy the wait by
    // itself.
    const std::size_t heard = first.ReceivedFrames().size();
    gate->Open();
    EXPECT_TRUE(WaitFor([&] { return first.ReceivedFrames().size() > heard + 2; }, 20s)) << "the old line still open";
    // Nothing was ever sent to COM2, so the second port was not polled even for a moment.
    EXPECT_TRUE(second.ReceivedFrames().empty());
    e.Stop();
    first.Stop();
    second.Stop();
}
