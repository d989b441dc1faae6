// The simulated Hayes modem on its own: echo, result forms, dial scripts, the escape with its
// guard time, the far side's hang-up, silence, and its logs.

#include "protocol/ControllerFrame.h"
#include "sim/SimDoorController.h"
#include "sim/SimModem.h"
#include "tests/dialup/GsmRig.h"
#include "tests/dialup/ModemClient.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <thread>

using namespace gsmfakes;
using namespace std::chrono_literals;

namespace {

// Talks to a simulated modem over its pty as a terminal program would, compares the bytes that
// come back, and then asks the simulator itself for its state, counters and logs. Each test builds
// a fresh SimRig, so command logs and call counts start empty. Scripted answers are set before
// their number is dialled, and ATE0 goes ahead of the dials so that replies can be compared
// without the echo.
constexpr auto GUARD = 100ms;

// Members are destroyed in reverse order, so the client goes before the modem it talks to and the
// environment goes last.
struct SimRig {
    testsupport::TestEnv env;
    SimModem sim;
    std::unique_ptr<ModemClient> client;
    SimRig()
    {
        sim.SetGuardTime(GUARD);
        sim.Start();
        client = std::make_unique<ModemClient>(env, sim.SlavePath());
        EXPECT_TRUE(client->opened);
    }
    // The result holds everything read up to and including `want`, so it begins with the echo
    // while echo is on.
    std::string Command(const std::string& line, std::string_view want)
    {
        client->Send(line);
        return client->ReadUntil(want);
    }
    // Silence for longer than the guard time, as a DTE keeps it around "+++".
    void Guard() { std::this_thread::sleep_for(GUARD * 2); }
};

TEST(SimModem, EchoResultFormsAndTheCommandLog)
{
    SimRig rig;
    // The first CR is the echo of the command's own; the second opens the verbose result
    // "\r\nOK\r\n".
    EXPECT_EQ(rig.Command("AT\r", "OK\r\n"), "AT\r\r\nOK\r\n");
    // The line is still echoed because E0 acts only once the line is carried out, while its result
    // already has the numeric form.
    EXPECT_EQ(rig.Command("ATE0V0\r\n", "0\r"), "ATE0V0\r0\r") << "the LF after the CR is not echoed";
    EXPECT_EQ(rig.Command("at\r", "0\r"), "0\r");
    EXPECT_EQ(rig.Command("ATQ0X4&C1S0=0+CSNS=4\r", "0\r"), "0\r");
    EXPECT_EQ(rig.Command("ATJ\r", "4\r"), "4\r") << "ERROR";
    EXPECT_EQ(rig.Command("xyzATV1\r", "\r\n"), "\r\nOK\r\n") << "what precedes AT is no part of the line";
    // The log keeps each line from its AT on, in the case it was typed and without the CR. The
    // refused ATJ is logged too.
    EXPECT_EQ(rig.sim.Commands(),
              (std::vector<std::string>{"AT", "ATE0V0", "at", "ATQ0X4&C1S0=0+CSNS=4", "ATJ", "ATV1"}));
    EXPECT_FALSE(rig.sim.Echo());
    EXPECT_TRUE(rig.sim.Verbose());
}

TEST(SimModem, ScriptedAnswersPerNumber)
{
    SimRig rig;
    rig.sim.SetAnswer("0911", SimModemAnswer::Result(SimModemAnswer::Kind::Busy, 20ms));
    rig.sim.SetAnswer("0922", SimModemAnswer::Result(SimModemAnswer::Kind::NoDialtone, 20ms));
    rig.sim.SetAnswer("0933", SimModemAnswer::Result(SimModemAnswer::Kind::Error, 20ms));
    // The dash does not count in matching: the number is dialled as 0944 below. The "49" is the
    // result under ATV0, the text the one under ATV1.
    rig.sim.SetAnswer("09-44", SimModemAnswer::Connect(20ms, "49", "CONNECT 9600/RLP"));
    rig.Command("ATE0\r", "OK");
    EXPECT_EQ(rig.Command("ATD0911\r", "BUSY\r\n"), "\r\nBUSY\r\n");
    EXPECT_NE(rig.Command("ATDT0922\r", "NO DIALTONE").find("NO DIALTONE"), std::string::npos);
    EXPECT_NE(rig.Command("ATD0933\r", "ERROR").find("ERROR"), std::string::npos);
    EXPECT_NE(rig.Command("ATD0955\r", "NO CARRIER").find("NO CARRIER"), std::string::npos) << "the default";
    // 0912 has no script, so without the semicolon this dial would end in the default NO CARRIER.
    EXPECT_EQ(rig.Command("ATD0912;\r", "OK\r\n"), "\r\nOK\r\n") << "a voice dial places no data call";
    rig.Command("ATV0\r", "0\r");
    EXPECT_EQ(rig.Command("ATD0944\r", "49\r"), "49\r");
    EXPECT_EQ(rig.sim.State(), SimModemState::Data);
    // Six dial commands were sent, but only the one that connected counts as a call.
    EXPECT_EQ(rig.sim.Calls(), 1);
    EXPECT_EQ(rig.sim.LastNumber(), "0944");
}

TEST(SimModem, AnyCharacterEndsADial)
{
    SimRig rig;
    rig.sim.SetAnswer("0911", SimModemAnswer::Result(SimModemAnswer::Kind::Silence));
    rig.Command("ATE0\r", "OK");
    // The LF belongs to the end of the line and must not count as the character that ends the
    // dial.
    rig.client->Send("ATD0911\r\n");
    // Without this wait the "+" could arrive before the modem has begun to dial.
    ASSERT_TRUE(testsupport::WaitFor([&] { return rig.sim.State() == SimModemState::Dialing; }, 2000ms));
    EXPECT_EQ(rig.Command("+", "NO CARRIER\r\n"), "\r\nNO CARRIER\r\n");
    EXPECT_EQ(rig.sim.State(), SimModemState::Command);
    // Giving up a dial counts as a hang-up although no call was connected.
    EXPECT_EQ(rig.sim.HangUps(), 1);
}

TEST(SimModem, DataStateTheEscapeAndItsGuardTime)
{
    SimRig rig;
    rig.sim.SetAnswer("0911", SimModemAnswer::Connect(20ms));
    rig.sim.Attach("0911", std::make_shared<SimDoorController>(9));
    rig.Command("ATE0\r", "OK");
    ASSERT_NE(rig.Command("ATD0911\r", "CONNECT 9600\r\n").find("CONNECT"), std::string::npos);

    // A frame goes to the far side's controller and its reply comes back unchanged.
    const auto poll = Framed("09 25");
    // Building the string from iterators keeps zero bytes in the frame, which a C string would cut
    // off.
    rig.client->Send(std::string(poll.begin(), poll.end()));
    const auto ack = Framed("09 01");
    EXPECT_EQ(rig.client->ReadUntil(std::string(ack.begin(), ack.end())), std::string(ack.begin(), ack.end()));

    // "+++" right after data is data; so is "+++" with a byte close behind it.
    rig.client->Send("+++");
    // Reading for three guard times outlasts the silence needed after "+++", so a wrongly accepted
    // escape would show its OK here.
    EXPECT_EQ(rig.client->ReadFor(GUARD * 3), "");
    rig.Guard();
    // The silence before it is long enough this time, so only the "x" inside the closing guard
    // time keeps this from being an escape.
    rig.client->Send("+++x");
    EXPECT_EQ(rig.client->ReadFor(GUARD * 3), "");
    EXPECT_EQ(rig.sim.State(), SimModemState::Data);

    rig.Guard();
    rig.client->Send("+++");
    // The OK comes only after the closing guard time has passed in silence, so nothing may be sent
    // before it is read.
    EXPECT_EQ(rig.client->ReadUntil("OK\r\n"), "\r\nOK\r\n");
    EXPECT_EQ(rig.sim.State(), SimModemState::OnlineCommand);
    EXPECT_NE(rig.Command("ATO\r", "CONNECT").find("CONNECT"), std::string::npos);
    EXPECT_EQ(rig.sim.State(), SimModemState::Data);

    rig.Guard();
    rig.client->Send("+++");
    rig.client->ReadUntil("OK\r\n");
    // ATH works here because the escape came first; in the data state its bytes would go to the
    // far side.
    EXPECT_EQ(rig.Command("ATH\r", "OK\r\n"), "\r\nOK\r\n");
    EXPECT_EQ(rig.sim.State(), SimModemState::Command);
    EXPECT_EQ(rig.sim.Escapes(), 2);
    EXPECT_EQ(rig.sim.HangUps(), 1);
    const auto data = rig.sim.DataReceived();
    // After the poll come "+++", "+++x" and the two real escapes: six pluses, the x, six pluses.
    // An accepted escape's pluses are thus logged as data, while ATO and ATH are not.
    EXPECT_EQ(std::string(data.begin() + static_cast<long>(poll.size()), data.end()), "++++++x++++++");
}

TEST(SimModem, FarSideHangUpSilenceAndADisabledEscape)
{
    SimRig rig;
    rig.sim.SetAnswer("0911", SimModemAnswer::Connect(20ms));
    rig.Command("ATE0\r", "OK");
    rig.Command("ATD0911\r", "CONNECT");
    rig.sim.SetEscapeEnabled(false);
    rig.Guard();
    rig.client->Send("+++");
    // The guard time was kept on both sides, so only the disabled escape explains the missing OK.
    EXPECT_EQ(rig.client->ReadFor(GUARD * 3), "");
    EXPECT_EQ(rig.sim.State(), SimModemState::Data);

    rig.sim.RemoteHangUp();
    EXPECT_EQ(rig.client->ReadUntil("NO CARRIER\r\n"), "\r\nNO CARRIER\r\n");
    EXPECT_EQ(rig.sim.State(), SimModemState::Command);

    rig.sim.SetSilent(true);
    rig.client->Send("AT\r");
    EXPECT_EQ(rig.client->ReadFor(300ms), "");
    // A silent modem still takes in and logs the command; it only gives no answer.
    EXPECT_EQ(rig.sim.Commands().back(), "AT");
}

} // namespace
