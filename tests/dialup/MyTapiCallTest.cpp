// The telephone modem's call over the AT-command line, against the simulated modem on COM4:
// the messages and texts of a call, a frame over it, the far side's hang-up, a hang-up of our
// own with the escape, and a dial string that is refused before anything is sent.

#include "server/dialup/AtModemLine.h"
#include "protocol/ControllerFrame.h"
#include "server/dialup/ModemList.h"
#include "server/dialup/MyTapi.h"
#include "sim/SimDoorController.h"
#include "sim/SimModem.h"
#include "tests/dialup/GsmRig.h"
#include "tests/dialup/PollOverLine.h"
#include "tests/support/TestEnv.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace gsmfakes;
using namespace std::chrono_literals;

namespace {

// Runs telephone calls against a simulated modem whose pty slave is linked as COM4. A dial request
// sends AT commands, the modem's answers become line messages, and MyTapi turns these into a state
// text, a result word, a connected flag and notices to the window. One test drives the AT line
// directly and records the texts; the others go through MakeCall and HangUp. Progress comes
// asynchronously, so the tests wait for a condition before they check what follows from it, and a
// simulated door controller behind the number answers polls over the connected line.
constexpr char NUMBER[] = "5551234";
// The silence the simulated modem wants around "+++" before it takes it as an escape and not as
// data.
constexpr auto GUARD = 100ms;
// An upper limit for a wait, not a fixed delay; it is used up when the awaited state does not
// come.
constexpr auto WAIT = 5000ms;

// Forwards the line's messages to a MyTapi and notes its state text after each.
class Recorder final : public LineEvents {
public:
    explicit Recorder(MyTapi& tapi) : tapi_(tapi) {}
    void LineCallback(const LineMessage& m) override
    {
        // The message goes to MyTapi first, so the text noted is the one that results from it. The
        // lock is taken afterwards and covers just the list, so a reader of the list does not hold
        // up the callback.
        tapi_.LineCallback(m);
        std::lock_guard lock(mutex_);
        texts_.push_back(tapi_.StateText());
    }
    std::vector<std::string> Texts() const
    {
        std::lock_guard lock(mutex_);
        return texts_;
    }

private:
    // Held by reference: the MyTapi must outlive the recorder, so tests declare it first.
    MyTapi& tapi_;
    mutable std::mutex mutex_;
    std::vector<std::string> texts_;
};

// The surroundings of a call. Tests declare the rig before their MyTapi, so the call object is
// destroyed first, while the modem, the sleeper and the window it was given still exist.
struct CallRig {
    testsupport::TestEnv env;
    SimModem sim;
    std::shared_ptr<SimDoorController> door = std::make_shared<SimDoorController>(1);
    std::shared_ptr<ScaledSleeper> sleeper = std::make_shared<ScaledSleeper>();
    RecordingNotify notify;

    CallRig()
    {
        sim.SetGuardTime(GUARD);
        sim.SetAnswer(NUMBER, SimModemAnswer::Connect(100ms));
        sim.Attach(NUMBER, door);
        sim.Start();
        env.LinkDevice("COM4", sim.SlavePath());
    }
    // Kept out of the constructor so that a test can also run without a list. The virtual modem at
    // entry 0000 has to be passed over for the call to reach the one on COM4.
    void ListTheModem()
    {
        std::ofstream(ModemListProfile().Path()) << "[0000]\nModel=Microsoft IP Virtual Modem\n"
                                                    "[0001]\nModel=Simulated Hayes\nAttachedTo=COM4\n";
    }
};

TEST(MyTapiCall, TheStatesOfACallThroughTheAtLine)
{
    CallRig rig;
    MyTapi tapi(platform::Profile("modems"), rig.sleeper);
    // The failed call is needed: it leaves the window registered, and without it the disconnect
    // notice awaited further down would have nowhere to go.
    EXPECT_EQ(tapi.MakeCall(NUMBER, &rig.notify), LINEERR_BADDEVICEID);   // no list: sets the window only
    Recorder events(tapi);
    AtModemLine line(events, rig.sleeper);

    ASSERT_EQ(line.Open("COM4"), 0);
    // ATE0V1 turns the echo off and asks for results in words, which is what makes "NO CARRIER"
    // recognizable later.
    EXPECT_EQ(rig.sim.Commands(), (std::vector<std::string>{"AT", "ATE0V1"}));
    EXPECT_EQ(line.ConfigureCall(), 0);
    // Dial returns once the request is made, with the call still being set up; the connection
    // shows up later through the callback.
    ASSERT_EQ(line.Dial(NUMBER), 0);
    ASSERT_TRUE(testsupport::WaitFor([&] { return tapi.Connected(); }, WAIT));
    EXPECT_EQ(events.Texts(), (std::vector<std::string>{"LINE_REPLY_SUCCESS", "Dialing", "Proceeding", "Connected"}));

    auto call = line.CallLine();
    ASSERT_NE(call, nullptr);
    call->SetTimeouts({{TAPI_READ_INTERVAL, TAPI_READ_TOTAL_PER_BYTE, TAPI_READ_TOTAL_CONSTANT},
                       TAPI_WRITE_TOTAL_PER_BYTE, TAPI_WRITE_TOTAL_CONSTANT});
    EXPECT_TRUE(PollOver(*call));
    EXPECT_EQ(rig.door->Polls(), 1);

    // The far side hangs up while nobody reads: the line's watch sees "NO CARRIER".
    rig.sim.RemoteHangUp();
    ASSERT_TRUE(testsupport::WaitFor([&] { return !rig.notify.Notices().empty(); }, WAIT));
    EXPECT_EQ(rig.notify.Notices(), (std::vector<std::uint32_t>{TAPI_NOTIFY_DISCONNECTED}));
    EXPECT_EQ(tapi.StateText(), "Disconnected: Remote");
    EXPECT_EQ(tapi.ResultWord(), -1);
    EXPECT_FALSE(tapi.Connected());
    EXPECT_FALSE(PollOver(*call)) << "the ended call's line fails at once";

    line.Drop();   // the modem is in command state already: no escape, just ATH
    EXPECT_EQ(rig.sim.Commands().back(), "ATH");
    EXPECT_EQ(rig.sim.Escapes(), 0);
}

TEST(MyTapiCall, ACallOfTheEngineFromMakeCallToHangUp)
{
    CallRig rig;
    rig.ListTheModem();
    MyTapi tapi(ModemListProfile(), rig.sleeper);
    // The second round shows that a hang-up leaves the object ready for another call, with its
    // result word counted afresh.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(tapi.MakeCall(NUMBER, &rig.notify), 0);
        EXPECT_TRUE(tapi.Initialised());
        ASSERT_TRUE(testsupport::WaitFor([&] { return tapi.Connected(); }, WAIT));
        EXPECT_EQ(tapi.StateText(), "Connected");
        // The word goes up by one per message: reply 1, dialing 2, proceeding 3, connected 4.
        EXPECT_EQ(tapi.ResultWord(), 4);
        auto line = tapi.CommLine();
        ASSERT_NE(line, nullptr);
        EXPECT_TRUE(PollOver(*line));

        // Our own hang-up: the guard time, "+++", its OK, then ATH.
        EXPECT_EQ(tapi.HangUp(), 1);
        EXPECT_EQ(tapi.StateText(), "Close");
        EXPECT_FALSE(tapi.Connected());
        EXPECT_EQ(tapi.CommLine(), nullptr);
        // The simulator is shared by both rounds and its count adds up, hence 1 and then 2.
        EXPECT_EQ(rig.sim.Escapes(), round + 1);
        EXPECT_EQ(rig.sim.Commands().back(), "ATH");
        EXPECT_EQ(rig.sim.State(), SimModemState::Command);
        EXPECT_FALSE(PollOver(*line)) << "a line kept by the engine is dead, its port still valid";
    }
    // With the call already ended there is nothing to hang up, which gives 0. Our own hang-ups
    // post no notice, unlike one from the far side.
    EXPECT_EQ(tapi.HangUp(), 0);
    EXPECT_TRUE(rig.notify.Notices().empty());
}

TEST(MyTapiCall, BusyNotifiesTheWindow)
{
    CallRig rig;
    rig.ListTheModem();
    rig.sim.SetAnswer(NUMBER, SimModemAnswer::Result(SimModemAnswer::Kind::Busy));
    MyTapi tapi(ModemListProfile(), rig.sleeper);
    ASSERT_EQ(tapi.MakeCall(NUMBER, &rig.notify), 0);
    ASSERT_TRUE(testsupport::WaitFor([&] { return !rig.notify.Notices().empty(); }, WAIT));
    EXPECT_EQ(rig.notify.Notices(), (std::vector<std::uint32_t>{TAPI_NOTIFY_BUSY}));
    EXPECT_EQ(tapi.StateText(), "Busy");
    EXPECT_EQ(tapi.HangUp(), 1);
    EXPECT_EQ(rig.sim.Escapes(), 0) << "a busy modem is on hook already";
}

TEST(MyTapiCall, AnInjectedDialStringIsRefusedBeforeAnythingIsSent)
{
    CallRig rig;
    rig.ListTheModem();
    MyTapi tapi(ModemListProfile(), rig.sleeper);
    // A carriage return ends an AT command, so what follows it would run as a command of its own.
    // The semicolon and the line feed are refused as well, each before the port is opened.
    for (const char* number : {"5551234;ATZ", "5551234\rATH", "555\n1234"}) {
        EXPECT_EQ(tapi.MakeCall(number, &rig.notify), LINEERR_INVALADDRESS) << number;
        EXPECT_LT(tapi.ResultWord(), 0);
    }
    // That nothing was sent cannot be waited for as a condition, so stray bytes get some time to
    // arrive before the modem's records are checked.
    std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(rig.sim.Commands().empty());
    EXPECT_TRUE(rig.sim.DataReceived().empty());
    EXPECT_FALSE(tapi.Initialised());
}

TEST(MyTapiCall, AModemThatDoesNotAnswer)
{
    CallRig rig;
    rig.ListTheModem();
    rig.sim.SetSilent(true);
    MyTapi tapi(ModemListProfile(), rig.sleeper);
    // The modem is listed and its port exists, but AT gets no answer. That is a different error
    // from LINEERR_BADDEVICEID, which stands for a list without a usable modem.
    EXPECT_EQ(tapi.MakeCall(NUMBER, &rig.notify), LINEERR_NODEVICE);
    EXPECT_EQ(tapi.ResultWord(), LINEERR_NODEVICE);
    EXPECT_EQ(tapi.StateText(), "Close");
    EXPECT_FALSE(tapi.Initialised());
}

TEST(MyTapiCall, ACarrierProbeReportsTheLoss)
{
    CallRig rig;
    rig.ListTheModem();
    // Atomic because the probe may run on another thread while the test changes the value. It is
    // declared before the MyTapi whose probe refers to it, so it outlives that use.
    std::atomic<bool> carrier{true};
    MyTapi tapi(ModemListProfile(), rig.sleeper);
    tapi.SetCarrierProbe([&] { return std::optional<bool>(carrier.load()); });
    ASSERT_EQ(tapi.MakeCall(NUMBER, &rig.notify), 0);
    ASSERT_TRUE(testsupport::WaitFor([&] { return tapi.Connected(); }, WAIT));
    carrier = false;
    ASSERT_TRUE(testsupport::WaitFor([&] { return !tapi.Connected(); }, WAIT));
    // The callback's last step names the reason; it may still be on its way.
    EXPECT_TRUE(testsupport::WaitFor([&] { return tapi.StateText() == "Disconnected: Remote"; }, WAIT))
        << tapi.StateText();
    EXPECT_EQ(rig.notify.Notices(), (std::vector<std::uint32_t>{TAPI_NOTIFY_DISCONNECTED}));
    // The probe cannot tell whether the modem left the call: the hang-up escapes all the same.
    EXPECT_EQ(tapi.HangUp(), 1);
    EXPECT_EQ(rig.sim.Escapes(), 1);
}

TEST(CarrierLossScan, FindsNoCarrierAcrossChunks)
{
    CarrierLossScan scan;
    // The text is split inside the word and follows bytes of a frame, so the scan has to carry its
    // partial match from one Feed to the next.
    const std::string a = "\x7E\x04\x01\x01\xFE\xFF\r\nNO CAR", b = "RIER\r\n";
    EXPECT_FALSE(scan.Feed(reinterpret_cast<const std::uint8_t*>(a.data()), a.size()));
    EXPECT_TRUE(scan.Feed(reinterpret_cast<const std::uint8_t*>(b.data()), b.size()));
    CarrierLossScan other;
    // This shares its first seven characters, "NO CARR", with the real text and differs at the
    // eighth, so a partial match must not count.
    const std::string c = "NO CARRYING";
    EXPECT_FALSE(other.Feed(reinterpret_cast<const std::uint8_t*>(c.data()), c.size()));
}

} // namespace
