// The template transfers against the simulated readers: in process, each module's upload from
// one reader and download into another giving equal stores, the simulator's faults; and once
// through the real engine and serial road on a pty, with no poll while the transfer runs, and
// cancelled there on the dialog's runner.

#include "server/tools/fingerprint/CDlgEdit624.h"
#include "server/tools/fingerprint/TemplateTransfer.h"

#include "platform/Profile.h"
#include "protocol/CommandCodes.h"
#include "protocol/NetworkForm.h"
#include "server/app/SioAppEngine.h"
#include "server/engine/CMcuSio.h"
#include "tests/support/RecordingDialogHost.h"
#include "server/dialogs/ToolStrings.h"
#include "sim/SimFpReader.h"
#include "sim/SimLine.h"
#include "tests/support/TestEnv.h"
#include "tests/support/WaitFor.h"
#include "tests/support/PumpedQueue.h"
#include "tests/support/RecordingSleeper.h"
#include "tests/support/SimNodesLink.h"
#include "tests/support/SioRequestLink.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace std::chrono_literals;

namespace {

std::size_t TemplateBytes(int type)
{
    return type == 5 ? 812 : type == 17 ? 768 : 1432;
}

std::vector<std::uint8_t> Pattern(std::size_t n, int seed)
{
    std::vector<std::uint8_t> t(n);
    for (std::size_t i = 0; i < n; ++i) t[i] = static_cast<std::uint8_t>(seed * 31 + i * 7);
    return t;
}

struct SimRig {
    explicit SimRig(int type) : type(type), from(std::make_shared<SimFpReader>(3, 117, type)),
                                to(std::make_shared<SimFpReader>(4, 117, type))
    {
        share->networkForm = NET_FORM_5XX_6XXE;
        for (int n : {3, 4}) {
            share->nodeType[n] = type;
            share->pollNode[n] = 1;
        }
        link.Attach(from);
        link.Attach(to);
    }
    TemplateTransfer Transfer() { return TemplateTransfer(requester, host, quiet, sleeper, [this](bool on) { flag = on; }); }
    std::vector<std::uint8_t> Slot(SimFpReader& r, int slot)
    {
        std::vector<std::uint8_t> t;
        r.WithTemplates([&](SimTemplateModule& m) { t = m.Slot(slot); });
        return t;
    }

    int type;
    testsupport::TestEnv env;
    std::unique_ptr<ShareBlock> share = std::make_unique<ShareBlock>();
    std::shared_ptr<SimFpReader> from, to;
    toolstest::SimNodesLink link;
    ToolRequester requester = ToolRequester::ForShare(link, *share);
    RecordingDialogHost host;
    BarProgress quiet;
    toolstest::RecordingSleeper sleeper;
    bool flag = false;
};

} // namespace

TEST(TemplateSim, UploadThenDownloadGivesEqualStoresPerModule)
{
    for (int type : {5, 8, 17}) {
        SCOPED_TRACE(type);
        SimRig r(type);
        const TemplateModule m = *TemplateModuleOf(type);
        r.from->WithTemplates([&](SimTemplateModule& t) {
            for (int slot : {0, 11, 13}) t.SetSlot(slot, Pattern(TemplateBytes(type), slot));
        });
        const auto file = (r.env.Root() / "t.bin").string();
        TemplateScope scope{3, 0, 6, true};
        r.Transfer().Upload(m, scope, file);
        ASSERT_TRUE(r.host.messages.empty());
        EXPECT_EQ(std::filesystem::file_size(file), 3 * TemplateRecordSize(m));

        scope.node = 4;
        TemplateTransfer down = r.Transfer();
        down.Download(m, TemplateNodes(*r.share, scope, false), scope, file);
        ASSERT_TRUE(r.host.messages.empty());
        for (int slot = 0; slot <= 13; ++slot) EXPECT_EQ(r.Slot(*r.to, slot), r.Slot(*r.from, slot)) << slot;
        EXPECT_FALSE(r.Slot(*r.to, 13).empty());
        EXPECT_FALSE(r.flag);
        if (type == 8) {
            r.to->WithTemplates([](SimTemplateModule& t) { EXPECT_TRUE(t.Scanning()); });
        }
        if (type == 17) {
            r.to->WithTemplates([](SimTemplateModule& t) {
                EXPECT_EQ(t.Mode(), '1');
                EXPECT_EQ(t.Shown(), "Completed !     ");
            });
        }
    }
}

TEST(TemplateSim, FaultsOfTheSimulatedReader)
{
    // One silent request is retried; a commit whose count does not rise fails all three tries.
    {
        SimRig r(8);
        r.from->WithTemplates([](SimTemplateModule& t) { t.SetSlot(11, Pattern(1432, 1)); });
        const auto file = (r.env.Root() / "t.FP1").string();
        TemplateScope scope{3, 5, 5, true};
        r.Transfer().Upload(TemplateModule::Fp1, scope, file);
        ASSERT_TRUE(r.host.messages.empty());
        scope.node = 4;
        r.to->WithTemplates([](SimTemplateModule& t) { t.FailRequest(4, SimTemplateModule::RequestFault::Silence); });
        r.Transfer().Download(TemplateModule::Fp1, {4}, scope, file);
        EXPECT_EQ(r.Slot(*r.to, 11), r.Slot(*r.from, 11));
        r.host.messages.clear();
        r.to->WithTemplates([](SimTemplateModule& t) { t.SetCommitCountStuck(true); });
        r.Transfer().Download(TemplateModule::Fp1, {4}, scope, file);
        EXPECT_EQ(r.host.MessageIds().back(), IDS_COMM_ERROR);
    }
    // An FPD read-back differing at record byte 800 (template byte 798) fails the download.
    {
        SimRig r(5);
        r.from->WithTemplates([](SimTemplateModule& t) { t.SetSlot(10, Pattern(812, 2)); });
        const auto file = (r.env.Root() / "t.fpd").string();
        TemplateScope scope{3, 5, 5, true};
        r.Transfer().Upload(TemplateModule::Fpd, scope, file);
        ASSERT_TRUE(r.host.messages.empty());
        r.to->WithTemplates([](SimTemplateModule& t) { t.SetReadBackDiffersAt(798); });
        scope.node = 4;
        r.Transfer().Download(TemplateModule::Fpd, {4}, scope, file);
        EXPECT_EQ(r.host.MessageIds(), std::vector<int>{IDS_COMM_ERROR});
    }
    // A short RSP_DATA fails the upload's attempts.
    {
        SimRig r(17);
        r.from->WithTemplates([](SimTemplateModule& t) { t.SetSlot(10, Pattern(768, 3)); });
        r.from->SetCommandFault(CMD_FP_READ_TEMPLATE, SimCommandFault::ShortReply);
        TemplateScope scope{3, 5, 5, true};
        r.Transfer().Upload(TemplateModule::Sif, scope, (r.env.Root() / "t.SIF").string());
        EXPECT_EQ(r.host.MessageIds(), std::vector<int>{IDS_COMM_ERROR});
        EXPECT_FALSE(r.flag);
    }
}

TEST(TemplateSimPty, UploadAndDownloadThroughTheEngineWithoutPolls)
{
    testsupport::TestEnv env;   // first: outlives the engine's thread
    SimLine sim;
    auto a = std::make_shared<SimFpReader>(3, 117, 17);
    auto b = std::make_shared<SimFpReader>(4, 117, 17);
    a->WithTemplates([](SimTemplateModule& t) {
        t.SetSlot(10, Pattern(768, 10));
        t.SetSlot(11, Pattern(768, 11));
    });
    sim.Attach(a);
    sim.Attach(b);
    sim.Start();
    env.LinkDevice("COM1", sim.SlavePath());

    platform::Profile profile("537Server");
    profile.WriteString("Files", "Path", env.DataDir().string());
    profile.WriteString("Files", "UserMap", "VelmorShare.map");
    profile.WriteString("Comm", "Port", "COM1");
    profile.WriteString("Comm", "Poll", "1");
    profile.WriteString("Comm", "Polltm", "200");
    std::filesystem::create_directories(env.DataDir());
    toolstest::RecordingSleeper startWait;
    CMcuSio::Parts parts;
    parts.sleeper = std::shared_ptr<LinkSleeper>(&startWait, [](LinkSleeper*) {});
    parts.serialTimeouts = SIM_LINE_TIMEOUTS;
    auto sio = std::make_unique<CMcuSio>(profile, parts);
    ASSERT_EQ(sio->OpenLink(), 1);
    ASSERT_EQ(sio->Start(), 1);
    ShareBlock& share = *sio->Share();
    share.networkForm = NET_FORM_5XX_6XXE;
    for (int n : {3, 4}) {
        share.nodeType[n] = 17;
        share.pollNode[n] = 1;
        share.failCount[n] = 0;
    }
    ASSERT_EQ(sio->RunLinkThread(), 1);
    ASSERT_TRUE(testsupport::WaitFor([&] { return a->Snapshot().polls > 0; }, 10s));

    // Between two requests made while the flag is set, the polls stand still.
    struct SioLink final : RequestLink {
        CMcuSio& sio;
        SimFpReader& reader;
        std::atomic<bool> flagOn{false};
        bool prevFlag = false;
        int prevPolls = 0;
        int flagged = 0;
        bool pollsMoved = false;
        SioLink(CMcuSio& s, SimFpReader& r) : sio(s), reader(r) {}
        int Transact(std::size_t len, std::span<std::uint8_t, REQUEST_BUFFER_SIZE> request,
                     std::span<std::uint8_t, REQUEST_BUFFER_SIZE> reply) override
        {
            const bool f = flagOn;
            const int r = sio.Transact(len, request, reply);
            const int polls = reader.Snapshot().polls;
            if (f && prevFlag && polls != prevPolls) pollsMoved = true;
            flagged += f ? 1 : 0;
            prevFlag = f;
            prevPolls = polls;
            return r;
        }
    } link(*sio, *a);
    RecordingDialogHost host;
    toolstest::RecordingSleeper sleeper;
    BarProgress quiet;
    auto transfer = [&] {
        return TemplateTransfer(ToolRequester::ForShare(link, share), host, quiet, sleeper,
                                [&](bool on) {
                                    sio->SetMailboxesOnly(on);
                                    link.flagOn = on;
                                });
    };
    const auto file = (env.DataDir() / "t.SIF").string();
    TemplateScope scope{3, 5, 5, true};
    transfer().Upload(TemplateModule::Sif, scope, file);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(std::filesystem::file_size(file), 2 * 772u);
    scope.node = 4;
    transfer().Download(TemplateModule::Sif, {4}, scope, file);
    EXPECT_TRUE(host.messages.empty());
    std::vector<std::uint8_t> got10, got11;
    b->WithTemplates([&](SimTemplateModule& t) {
        got10 = t.Slot(10);
        got11 = t.Slot(11);
    });
    EXPECT_EQ(got10, Pattern(768, 10));
    EXPECT_EQ(got11, Pattern(768, 11));
    EXPECT_FALSE(link.pollsMoved);
    EXPECT_GT(link.flagged, 10);
    const int pollsAfter = a->Snapshot().polls;
    EXPECT_TRUE(testsupport::WaitFor([&] { return a->Snapshot().polls > pollsAfter; }, 10s));

    EXPECT_EQ(sio->Stop(), 1);
    sio->CloseLink();
    sio.reset();
    sim.Stop();
}

// Cancelled on the dialog's runner through the engine on a pty: the FP1 reader scans again, the
// SIF reader is back in mode '1' (here cancelled before its upload file is chosen), each after
// one request more than the transfer had sent.
TEST(TemplateSimPty, CancelledTransfersLeaveTheReadersScanning)
{
    testsupport::TestEnv env;   // first: outlives the engine's thread
    SimLine sim;
    auto fp1 = std::make_shared<SimFpReader>(3, 117, 8);
    auto sif = std::make_shared<SimFpReader>(4, 117, 17);
    sim.Attach(fp1);
    sim.Attach(sif);
    sim.Start();
    auto sio = StartSioOnLine(env, sim.SlavePath(), NET_FORM_5XX_6XXE);
    ASSERT_TRUE(sio);
    ShareBlock& share = *sio->Share();
    share.nodeType[3] = 8;
    share.nodeType[4] = 17;
    for (int n : {3, 4}) share.pollNode[n] = 1;

    // Cancels the runner while request number `at` is on the line.
    struct CancellingLink final : RequestLink {
        explicit CancellingLink(CMcuSio& s) : sio(s) {}
        int Transact(std::size_t len, std::span<std::uint8_t, REQUEST_BUFFER_SIZE> request,
                     std::span<std::uint8_t, REQUEST_BUFFER_SIZE> reply) override
        {
            if (++sent == at && cancel) cancel();
            return sio.Transact(len, request, reply);
        }
        SioLink sio;
        std::function<void()> cancel;
        std::atomic<int> sent{0};
        int at = 0;
    } link(*sio);
    RecordingDialogHost host;
    toolstest::RecordingSleeper sleeper;
    CDlgEdit624 dlg(link, host, share, env.DataDir().string(), &sleeper);
    dlg.OnInitDialog();
    dlg.SetTemplateServices([&](bool on) { sio->SetMailboxesOnly(on); });

    struct Case {
        const char* name;
        int node;
        void (CDlgEdit624::*command)();
        std::string file;
        int cancelAt;   // FP1: scanning stop, delete, count, the first piece; SIF: mode '0', its text
    };
    const Case cases[] = {
        {"fp1 download", 3, &CDlgEdit624::OnDownloadTemplates, std::string(TEMPLATE_DATA_DIR) + "/three.FP1", 4},
        {"sif upload", 4, &CDlgEdit624::OnUploadTemplates, (env.DataDir() / "up.SIF").string(), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dlg.Controls().SetValue(IDC_624_NODE_CHOICE, c.node);
        dlg.OnRead();
        ASSERT_EQ(dlg.CurrentNode(), c.node);
        ASSERT_TRUE(host.messages.empty());
        dlg.Controls().SetNumber(IDC_624_USER_FROM, 0);
        dlg.Controls().SetNumber(IDC_624_USER_TO, 1);
        host.nextFileNames = {c.file};
        toolstest::PumpedQueue ui;
        RequestRunner runner(ui, link, host);
        dlg.Route(runner.Link(), runner.Host());
        link.sent = 0;
        link.at = c.cancelAt;
        link.cancel = [&] { runner.Cancel(); };
        bool finished = false;
        runner.Start([&] { (dlg.*c.command)(); }, 0, {nullptr, [&] { finished = true; }});
        ASSERT_TRUE(ui.PumpUntil([&] { return finished; }, 20s));
        EXPECT_EQ(link.sent.load(), c.cancelAt + 1);
        EXPECT_TRUE(host.messages.empty());
        const auto& reader = c.node == 3 ? fp1 : sif;
        reader->WithTemplates([&](SimTemplateModule& t) {
            EXPECT_TRUE(t.Scanning());
            EXPECT_EQ(t.Mode(), '1');
        });
        dlg.Route(link, host);
        link.cancel = nullptr;
    }

    EXPECT_EQ(sio->Stop(), 1);
    sio->CloseLink();
    sio.reset();
    sim.Stop();
}

// Closing the dialog mid-transfer gives up the request in flight at once, and the reader's finish
// step still reaches it afterwards, through the engine's own thread, which its Stop joins.
TEST(TemplateSimPty, AClosedTransferLeavesTheReaderScanning)
{
    testsupport::TestEnv env;   // first: outlives the engine's thread
    SimLine sim;
    auto fp1 = std::make_shared<SimFpReader>(3, 117, 8);
    sim.Attach(fp1);
    sim.Start();
    auto sio = StartSioOnLine(env, sim.SlavePath(), NET_FORM_5XX_6XXE);
    ASSERT_TRUE(sio);
    ShareBlock& share = *sio->Share();
    share.nodeType[3] = 8;
    share.pollNode[3] = 1;
    SioAppEngine engine(*sio);

    // Notes when request number `at` goes out: the dialog is closed then.
    struct NotingLink final : RequestLink {
        explicit NotingLink(AppEngine& e) : engine(e) {}
        int Transact(std::size_t len, std::span<std::uint8_t, REQUEST_BUFFER_SIZE> request,
                     std::span<std::uint8_t, REQUEST_BUFFER_SIZE> reply) override
        {
            return engine.Transact(len, request, reply);
        }
        int TransactUntilStopped(std::size_t len, std::span<std::uint8_t, REQUEST_BUFFER_SIZE> request,
                                 std::span<std::uint8_t, REQUEST_BUFFER_SIZE> reply, std::stop_token stop) override
        {
            if (++sent == at) reached = true;
            return engine.TransactUntilStopped(len, request, reply, std::move(stop));
        }
        void SendAfterClose(std::vector<KeptRequest> steps) override { engine.SendAfterClose(std::move(steps)); }
        EngineRequestLink engine;
        std::atomic<int> sent{0};
        std::atomic<bool> reached{false};
        int at = 4;   // scanning stop, delete, count, the first piece
    } link(engine);
    RecordingDialogHost host;
    toolstest::RecordingSleeper sleeper;
    CDlgEdit624 dlg(link, host, share, env.DataDir().string(), &sleeper);
    dlg.OnInitDialog();
    dlg.SetTemplateServices([&](bool on) { sio->SetMailboxesOnly(on); });
    dlg.Controls().SetValue(IDC_624_NODE_CHOICE, 3);
    dlg.OnRead();
    ASSERT_EQ(dlg.CurrentNode(), 3);
    dlg.Controls().SetNumber(IDC_624_USER_FROM, 0);
    dlg.Controls().SetNumber(IDC_624_USER_TO, 1);
    host.nextFileNames = {std::string(TEMPLATE_DATA_DIR) + "/three.FP1"};
    {
        toolstest::PumpedQueue ui;
        RequestRunner runner(ui, link, host);
        dlg.Route(runner.Link(), runner.Host());
        runner.Start([&] { dlg.OnDownloadTemplates(); }, 0, {});
        ASSERT_TRUE(ui.PumpUntil([&] { return link.reached.load(); }, 20s));
        runner.Shutdown();
        dlg.Route(link, host);
    }
    EXPECT_TRUE(testsupport::WaitFor(
        [&] {
            bool scanning = false;
            fp1->WithTemplates([&](SimTemplateModule& t) { scanning = t.Scanning(); });
            return scanning;
        },
        20s));

    EXPECT_EQ(engine.Stop(), 1);
    sio->CloseLink();
    sio.reset();
    sim.Stop();
}
