// The dial-up window end to end: Connect over the real MyTapi and its AT line to the simulated
// modem on a pty, the site's plan in the block, the call connected on the tick, a poll
// carried over the call, and Disconnect's hang-up.

#include "server/settings/CDialup.h"
#include "server/settings/NetworkPlan.h"

#include "protocol/ControllerFrame.h"
#include "server/app/AppProfile.h"
#include "server/dialup/ModemList.h"
#include "server/dialup/MyTapi.h"
#include "sim/SimDoorController.h"
#include "sim/SimModem.h"
#include "tests/dialup/PollOverLine.h"
#include "tests/settings/SettingsFixture.h"
#include "tests/support/ScriptedLink.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

using gsmfakes::PollOver;
using namespace std::chrono_literals;

namespace {

// Takes one call through the real dialling object to a simulated modem, then over the line to a
// simulated door controller. The fixture links COM4 to the modem's pty and the modem list names
// that port, so MyTapi reaches SimModem. The modem, port link and list file are set up before
// MyTapi is made, and the plan, destination file and profile value before OnInitDialog. OnTimer is
// called by hand, so the window notices the connection only when the test ticks it.
constexpr char NUMBER[] = "5551234";

// The modem line's guard times and hang-up waits, a tenth as long.
class ShortSleeper final : public LinkSleeper {
public:
    // A one-second wait becomes 100 ms, the guard time the simulated modem is given below, so
    // change the two together.
    void Sleep(std::chrono::milliseconds d) override { std::this_thread::sleep_for(d / 10); }
};

struct Posts final : TapiNotifySink {
    // Post and Count take the same lock, so a count stays right even when a post arrives from
    // another thread.
    std::mutex mutex;
    std::vector<std::pair<unsigned, std::uint32_t>> posted;
    void Post(unsigned message, std::uint32_t wParam, std::int32_t) override
    {
        std::lock_guard lock(mutex);
        posted.emplace_back(message, wParam);
    }
    int Count(unsigned message)
    {
        std::lock_guard lock(mutex);
        return static_cast<int>(std::count_if(posted.begin(), posted.end(), [&](const auto& p) { return p.first == message; }));
    }
};

TEST(DialupOnTheModem, ConnectDialsTheSiteWithItsPlanLoaded)
{
    settingstest::SettingsRig r;
    SimModem sim;
    auto door = std::make_shared<SimDoorController>(1);
    sim.SetGuardTime(100ms);
    sim.SetAnswer(NUMBER, SimModemAnswer::Connect(100ms));
    sim.Attach(NUMBER, door);
    sim.Start();
    r.env.LinkDevice("COM4", sim.SlavePath());
    std::ofstream(ModemListProfile().Path()) << "[0000]\nModel=Simulated Hayes\nAttachedTo=COM4\n";
    MyTapi tapi(ModemListProfile(), std::make_shared<ShortSleeper>());

    platform::Profile profile{"537Server"};
    profile.WriteString(SEC_FILES, KEY_PATH, r.env.DataDir().string());
    NetworkPlan plan;
    plan.networkForm = 3;
    plan.pollNode[1] = 1;
    ASSERT_TRUE(WriteNetworkPlanFile(r.env.DataDir() / "Site.lan", plan));
    ASSERT_TRUE(WriteDestinationFile(r.env.DataDir() / "Site.addr", DialupDestination::Make("Site.lan", NUMBER)));
    profile.WriteString(SEC_COMM, KEY_DESTINATION, "Site.addr");

    testsupport::ScriptedLink link;
    AppStrings strings;
    Posts posts;
    CDialup dialup(link, r.host, strings, r.engine, tapi, &posts, profile);
    dialup.OnInitDialog();
    EXPECT_EQ(dialup.Controls().Text(IDC_DIAL_PHONE), NUMBER);
    dialup.OnOK();
    EXPECT_TRUE(r.host.messages.empty());
    EXPECT_EQ(NetworkPlan::FromShare(r.Share()).Bytes(), plan.Bytes());
    EXPECT_EQ(r.engine.formCopy, 3);
    EXPECT_EQ(r.engine.pauses, 0);

    ASSERT_TRUE(testsupport::WaitFor([&] { return tapi.Connected(); }, 10s));
    // The status is right after the first tick, and after the second there is still exactly one
    // end post.
    dialup.OnTimer();
    EXPECT_EQ(dialup.Controls().Text(IDC_DIAL_STATUS), "連線成功 ....");
    dialup.OnTimer();
    EXPECT_EQ(posts.Count(UM_DIALUP_DONE), 1);
    EXPECT_EQ(sim.Commands().back(), std::string("ATD") + NUMBER);
    auto line = tapi.CommLine();
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(PollOver(*line));
    EXPECT_EQ(door->Polls(), 1);

    dialup.OnCancel();
    EXPECT_EQ(tapi.StateText(), "Close");
    EXPECT_FALSE(tapi.Connected());
    EXPECT_EQ(sim.Commands().back(), "ATH");
    // The end was posted when the call connected, so Disconnect adds no second one and the count
    // stays at 1.
    EXPECT_EQ(posts.Count(UM_DIALUP_DONE), 1);
    EXPECT_EQ(posts.Count(UM_TAPI_NOTIFY), 0);
    sim.Stop();
}

} // namespace
