// The network-reader editor through the real engine on a pty to the simulator: a reader
// renumbered behind a 318 (form 0) and on the line (form 2), its switches, and the simulated
// reader's faults reaching the dialog.

#include "platform/Profile.h"
#include "protocol/NetworkForm.h"
#include "server/engine/CMcuSio.h"
#include "server/tools/netreader/CNfrdrEdit.h"
#include "tests/support/RecordingDialogHost.h"
#include "server/dialogs/ToolStrings.h"
#include "sim/SimLine.h"
#include "sim/SimNetworkController.h"
#include "sim/SimNfrdrReader.h"
#include "tests/support/TestEnv.h"
#include "tests/support/SioRequestLink.h"

#include <gtest/gtest.h>

namespace {

constexpr std::uint8_t NET = 9;
constexpr std::uint8_t READER = 12;

class NfrdrOnSimulator : public ::testing::TestWithParam<std::int32_t> {
protected:
    void SetUp() override
    {
        if (GetParam() == NET_FORM_318E) {
            net->AttachSubNode(reader);
            sim.Attach(net);
        } else {
            sim.Attach(reader);
        }
        sim.Start();
        sio = StartSioOnLine(env, sim.SlavePath(), GetParam());
        ASSERT_TRUE(sio);
        link = std::make_unique<SioLink>(*sio);
        dlg = std::make_unique<CNfrdrEdit>(*link, host, [this] { return sio->Share()->networkForm; });
        dlg->OnInitDialog();
        dlg->Controls().SetValue(nfrdr::IDC_NODE, READER - 1);
    }
    void TearDown() override
    {
        dlg.reset();
        if (sio) {
            sio->Stop();
            sio->CloseLink();
        }
        sim.Stop();
    }

    testsupport::TestEnv env;   // first: it outlives the line and the engine
    SimLine sim;
    std::shared_ptr<SimNetworkController> net = std::make_shared<SimNetworkController>(NET);
    std::shared_ptr<SimNfrdrReader> reader = std::make_shared<SimNfrdrReader>(READER);
    std::unique_ptr<CMcuSio> sio;
    std::unique_ptr<SioLink> link;
    RecordingDialogHost host;
    std::unique_ptr<CNfrdrEdit> dlg;
};

// Read at 12, renumbered to 20 with door 4 and a 7 s door-open time; the 0.5 s alarm delay
// survives; then the door opened by its switch.
TEST_P(NfrdrOnSimulator, RenumberedFrom12To20)
{
    DialogControls& c = dlg->Controls();
    ASSERT_TRUE(dlg->OnRead());
    EXPECT_EQ(c.Text(nfrdr::IDC_PASSWORD), "01234");
    EXPECT_EQ(c.Text(nfrdr::IDC_DOOR_SWITCH), "CLOSE");
    c.SetValue(nfrdr::IDC_NODE, 19);
    c.SetValue(nfrdr::IDC_DOOR, 3);
    c.SetText(nfrdr::IDC_TIMES[NFRDR_DOOR_TIME], "7");
    c.SetText(nfrdr::IDC_PASSWORD, "98765");
    dlg->OnWrite();
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(reader->Number(), 20);
    EXPECT_EQ(dlg->ReaderNode(), 20);
    const SimNfrdrReader::State s = reader->Snapshot();
    EXPECT_EQ(s.writes, 10);
    EXPECT_EQ(s.door, 4);
    EXPECT_EQ(s.times, (std::array<std::uint16_t, 5>{700, 300, 200, 1000, 50}));
    EXPECT_EQ(s.password, 98765u);
    EXPECT_EQ(s.options, 0x91);
    EXPECT_EQ(c.Text(nfrdr::IDC_PASSWORD), "98765");   // read back at 20

    dlg->OnDoor();   // shows CLOSE: closes again
    EXPECT_TRUE(reader->Snapshot().doorClosed);
    EXPECT_TRUE(host.messages.empty());
}

// Write 4 refused: three stored, nothing after; a parameter reply of LEN 10 or of another kind
// is not taken.
TEST_P(NfrdrOnSimulator, FaultsReachTheDialog)
{
    ASSERT_TRUE(dlg->OnRead());
    reader->faultRefuseWrite = 4;
    dlg->Controls().SetValue(nfrdr::IDC_NODE, 19);
    dlg->OnWrite();
    EXPECT_EQ(host.MessageIds(), std::vector<int>{IDS_COMM_ERROR});
    EXPECT_EQ(reader->Snapshot().writes, 3);
    EXPECT_EQ(dlg->ReaderNode(), 20);
    reader->faultRefuseWrite = 0;

    reader->faultShortParameters = true;
    EXPECT_FALSE(dlg->OnRead());
    reader->faultShortParameters = false;
    reader->kind = 6;
    EXPECT_FALSE(dlg->OnRead());
    EXPECT_EQ(host.MessageIds(), (std::vector<int>{IDS_COMM_ERROR, IDS_COMM_ERROR, IDS_COMM_ERROR}));
}

INSTANTIATE_TEST_SUITE_P(Forms, NfrdrOnSimulator, ::testing::Values(NET_FORM_318E, NET_FORM_2),
                         [](const auto& info) { return info.param == NET_FORM_318E ? "Form0" : "Form2"; });

} // namespace
