// The GSM road end to end: the channels on the serial library's port object (in process, with
// a short reply wait), the simulated modem on a pty as COM3, the far side's controllers behind
// their numbers. Waits go through a sleeper that takes a tenth of each; the modem's guard time
// is about half the channel's scaled one, so a loaded machine cannot eat the silence the escape
// needs.

#include "protocol/ControllerRequest.h"
#include "server/dialup/GsmChannels.h"
#include "sim/SimDoorController.h"
#include "sim/SimConstants.h"
#include "sim/SimModem.h"
#include "tests/dialup/GsmRig.h"
#include "tests/dialup/InProcessPeloxComm.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TestEnv.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace gsmfakes;
using namespace std::chrono_literals;

namespace {

constexpr char NUMBER[] = "0912345678";
constexpr auto GUARD = 60ms;
// The port's wait for the modem's answer: ample for the simulated modem, short for a silent one.
constexpr auto MODEM_REPLY_WAIT = 500ms;

struct SimGsmRig {
    testsupport::TestEnv env;
    SimModem sim;
    std::shared_ptr<SimDoorController> door = std::make_shared<SimDoorController>(GSM_NODE);
    std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
    RecordingShell shell;
    std::unique_ptr<GsmChannels> road;
    std::vector<std::uint8_t> rx = std::vector<std::uint8_t>(8192);

    SimGsmRig()
    {
        sim.SetGuardTime(GUARD);
        sim.SetAnswer(NUMBER, SimModemAnswer::Connect(100ms));
        sim.Attach(NUMBER, door);
        sim.Start();
        env.LinkDevice("COM3", sim.SlavePath());
        road = std::make_unique<GsmChannels>(std::make_shared<InProcessPeloxComm>(MODEM_REPLY_WAIT), clock,
                                             std::make_shared<ScaledSleeper>(),
                                             GsmChannels::Table{std::make_shared<FakeWorkbook>(),
                                                                [] { return std::filesystem::path(); }});
        EXPECT_EQ(road->Start(), 1);
        road->SetMainFrame(&shell, &shell);
        AddNode(GSM_NODE, GSM_DIAL);
        road->Channel(GSM_NODE).SetDialTime(GsmDialTimeIndex(MONDAY, 0), 8 * 60 + 30);
        At(8, 30);
    }
    ~SimGsmRig()
    {
        road.reset();   // hangs up before the modem goes
        sim.Stop();
    }

    void AddNode(std::uint8_t node, const std::string& dial)
    {
        road->Channel(node).SetModem(3, node);
        road->Channel(node).SetDialText(dial);
    }
    void At(int hour, int minute) { clock->Set(platform::LocalTime{2024, 5, 20, hour, minute, 0, 0, MONDAY}); }

    int Send(const std::string& payloadHex, std::uint8_t node = GSM_NODE)
    {
        const auto p = testsupport::FromHex(payloadHex);
        return road->Transact(node, p.data(), p.size(), rx.data(), rx.size());
    }
    bool HasPopup(const Popup& p) const
    {
        const auto all = shell.Popups();
        return std::find(all.begin(), all.end(), p) != all.end();
    }
    // What the modem took as call data, not as commands. An escape it ignores, and an ATH sent
    // while it stays on line, show up here.
    std::string Data() const
    {
        const auto d = sim.DataReceived();
        return std::string(d.begin(), d.end());
    }
};

// Counts without overlap, since the search goes on behind each match: "++++++" holds "+++" twice.
// The searched text must not be empty, or the position would never advance.
std::size_t Occurrences(const std::string& s, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + what.size())) ++n;
    return n;
}

TEST(GsmSimModem, AGoodDialAndAFrameOverTheCall)
{
    // Both accepted connect codes are run, because the two-character "49" must not be judged on
    // its first digit when the pty delivers it in pieces.
    for (const char* connect : {"1", "49"}) {
        SCOPED_TRACE(connect);
        SimGsmRig rig;
        rig.sim.SetAnswer(NUMBER, SimModemAnswer::Connect(100ms, connect));
        ASSERT_EQ(rig.Send("09 25"), 1);
        EXPECT_EQ(testsupport::ToHex(rig.rx.data(), 6), testsupport::ToHex(Framed("09 01")));
        EXPECT_EQ(rig.sim.Commands(), (std::vector<std::string>{"ATV0+CHUP", "AT+CSNS=4", GSM_DIAL}));
        EXPECT_EQ(rig.sim.State(), SimModemState::Data);
        EXPECT_TRUE(rig.road->Channel(GSM_NODE).Connected());
        // The frame that caused the dial is itself sent over the new call, and just once.
        EXPECT_EQ(rig.door->Polls(), 1);
    }
}

TEST(GsmSimModem, NoCarrierAndAConnectionOfTheWrongKind)
{
    SimGsmRig rig;
    rig.sim.SetAnswer(NUMBER, SimModemAnswer::Result(SimModemAnswer::Kind::NoCarrier));
    EXPECT_EQ(rig.Send("09 25"), 0);
    EXPECT_TRUE(rig.HasPopup({"GSM Dialing... ", "NO CARRIER\r\n"}));
    EXPECT_TRUE(rig.HasPopup({"GSM connect failed !", "Auto retry after 5 minutes !"}));
    EXPECT_FALSE(rig.road->Channel(GSM_NODE).Connected());

    // CONNECT 2400/RLP is not taken: the modem, now on line, is put on hook all the same.
    rig.sim.SetAnswer(NUMBER, SimModemAnswer::Connect(100ms, "7"));
    // The clock still stands at 08:30 and only one try is used up, so this second poll dials
    // again.
    EXPECT_EQ(rig.Send("09 25"), 0);
    EXPECT_TRUE(rig.HasPopup({"GSM Dialing... ", "CONNECT 2400/RLP\r\n"}));
    // The modem runs on its own side of the pty and may handle the ATH after Send() has returned,
    // so its state is waited for.
    ASSERT_TRUE(testsupport::WaitFor([&] { return rig.sim.State() == SimModemState::Command; }, 3000ms));
    EXPECT_EQ(rig.sim.Commands().back(), "ATH");
    // Only the second dial put the modem on line. NO CARRIER leaves no call, so the first failure
    // needed no escape.
    EXPECT_EQ(rig.sim.Escapes(), 1);
}

// Without an answer to the first set-up command the channel gives up before the number is dialled.
// It still counts as a failed dial in the dial minute, so a retry is announced after the channel's
// own dialling popup.
TEST(GsmSimModem, ASilentModem)
{
    SimGsmRig rig;
    rig.sim.SetSilent(true);
    EXPECT_EQ(rig.Send("09 25"), 0);
    EXPECT_EQ(rig.sim.Commands(), (std::vector<std::string>{"ATV0+CHUP"}));
    const auto popups = rig.shell.Popups();
    // An assertion and not an expectation, because the lines below index into the list.
    ASSERT_EQ(popups.size(), 2u);
    EXPECT_EQ(popups[0].title, "GSM Auto Dialing... ");
    EXPECT_EQ(popups[1].text, "Auto retry after 5 minutes !");
}

TEST(GsmSimModem, NoResultToTheDialPutsTheModemOnHook)
{
    SimGsmRig rig;
    rig.sim.SetAnswer(NUMBER, SimModemAnswer::Result(SimModemAnswer::Kind::Silence));
    // The dial gets no result, so the channel can't know whether a call is coming up and must end
    // it from its side.
    EXPECT_EQ(rig.Send("09 12"), 0);
    // The "+++" ends the dial; the ATH behind it puts the modem on hook for sure.
    EXPECT_TRUE(testsupport::WaitFor([&] { return rig.sim.Commands().back() == "ATH"; }, 3000ms));
    EXPECT_EQ(rig.sim.State(), SimModemState::Command);
}

TEST(GsmSimModem, HangUpWhenTheEscapeIsAnswered)
{
    SimGsmRig rig;
    ASSERT_EQ(rig.Send("09 25"), 1);
    rig.road->Channel(GSM_NODE).HangUp();
    EXPECT_FALSE(rig.road->Channel(GSM_NODE).Connected());
    EXPECT_EQ(rig.sim.Escapes(), 1);
    ASSERT_TRUE(testsupport::WaitFor([&] { return rig.sim.State() == SimModemState::Command; }, 3000ms));
    EXPECT_EQ(rig.sim.Commands().back(), "ATH");
    EXPECT_TRUE(rig.HasPopup({"GSM connection... ", "Hangup !"}));
}

TEST(GsmSimModem, HangUpWhenTheEscapeIsIgnoredStillSendsAth)
{
    SimGsmRig rig;
    ASSERT_EQ(rig.Send("09 25"), 1);
    // Switched off only after the call is up, so the dial runs as usual and just the hang-up meets
    // a deaf modem.
    rig.sim.SetEscapeEnabled(false);
    rig.road->Channel(GSM_NODE).HangUp();
    EXPECT_FALSE(rig.road->Channel(GSM_NODE).Connected());
    ASSERT_TRUE(testsupport::WaitFor([&] { return rig.Data().find("ATH\r\n") != std::string::npos; }, 3000ms));
    // The channel repeats the escape up to its limit and then sends ATH regardless. Both arrive as
    // call data, and the channel drops its connected state even though the modem stays on line.
    EXPECT_EQ(Occurrences(rig.Data(), "+++"), static_cast<std::size_t>(GSM_ESCAPE_ATTEMPTS));
    EXPECT_EQ(rig.sim.State(), SimModemState::Data) << "that modem never left the call";
}

// One modem can hold one call, so the channels sharing it must hand it over. Node 6's dial has to
// end node 5's call first, or its AT commands would travel to node 5 as data.
TEST(GsmSimModem, TwoGsmNodesOnOnePortOneAfterTheOther)
{
    SimGsmRig rig;
    rig.AddNode(5, "ATD0911111111");
    rig.AddNode(6, "ATD0922222222");
    rig.sim.SetAnswer("0911111111", SimModemAnswer::Connect(50ms));
    rig.sim.SetAnswer("0922222222", SimModemAnswer::Connect(50ms));
    auto five = std::make_shared<SimDoorController>(5);
    auto six = std::make_shared<SimDoorController>(6);
    rig.sim.Attach("0911111111", five);
    rig.sim.Attach("0922222222", six);
    // Nodes 5 and 6 have no dial times. Their frames are commands, which dial at once outside any
    // slot.
    rig.At(9, 0);

    ASSERT_EQ(rig.Send("05 12", 5), 1);
    // The node number is the third byte of a framed reply, so this shows that the right controller
    // answered.
    EXPECT_EQ(rig.rx[2], 5);
    ASSERT_EQ(rig.Send("06 12", 6), 1) << "the second dial hangs up the first call";
    EXPECT_EQ(rig.rx[2], 6);
    EXPECT_FALSE(rig.road->Channel(5).Connected());
    EXPECT_TRUE(rig.road->Channel(6).Connected());
    EXPECT_EQ(rig.sim.Calls(), 2);
    // One escape and one ATH for two calls: the first was hung up and the second is still up.
    EXPECT_EQ(rig.sim.Escapes(), 1);
    const auto cmds = rig.sim.Commands();
    EXPECT_EQ(std::count(cmds.begin(), cmds.end(), "ATH"), 1);
    EXPECT_EQ(rig.sim.LastNumber(), "0922222222");
}

// Three passes deliver events and twelve are empty. The tenth and eleventh empty polls already
// meet the limit, but the connection minute holds the call. Before the rule is asked for the
// twelfth time the clock moves to 08:31, and the call ends.
TEST(GsmSimModem, ANodeWithEventsIsPolledUntilTenEmptyPollsEndTheCall)
{
    SimGsmRig rig;
    for (std::uint8_t i = 0; i < 3; ++i) {
        std::vector<std::uint8_t> ev(SIM_EVENT_DATA_SIZE, 0);
        ev[0] = i;
        rig.door->PushEvent(ev);
    }
    // The link thread's polling step for the one GSM node, over and over.
    int events = 0, empty = 0, passes = 0;
    bool stayed = true;
    // The expected run takes 15 passes. The cap of 40 ends the test with failures instead of a
    // hang if the road never lets go of the node.
    while (stayed && passes++ < 40) {
        const bool good = rig.Send("09 25") == 1;
        // A reply whose second byte is at least 23 is taken as an event. A shorter one, or a
        // failed send, counts as an empty poll.
        const bool event = good && rig.rx[1] >= 23;
        if (event) {
            ++events;
            rig.Send("09 37 44 45 4C");
            rig.road->AfterPollEvent(GSM_NODE);
            // An event skips the empty-poll step, as AfterPollEvent() has just set the road's own
            // count back to 0.
            continue;
        }
        ++empty;
        if (empty == GSM_EMPTY_POLL_LIMIT + 2) rig.At(8, 31);   // the connection minute ends
        stayed = rig.road->AfterEmptyPoll(GSM_NODE);
    }
    EXPECT_EQ(events, 3);
    EXPECT_EQ(rig.door->PendingEvents(), 0u);
    EXPECT_EQ(empty, GSM_EMPTY_POLL_LIMIT + 2);
    EXPECT_FALSE(rig.road->Channel(GSM_NODE).Connected());
    EXPECT_EQ(rig.sim.Calls(), 1) << "one call for all of it";
    EXPECT_TRUE(testsupport::WaitFor([&] { return rig.sim.Commands().back() == "ATH"; }, 3000ms));
}

} // namespace
