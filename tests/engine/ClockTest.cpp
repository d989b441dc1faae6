// When the link thread sets the controllers' clocks, and the clock frames of each network form.
// The rig's clock stands at Friday 17 May 2024, 08:30:15: clock bytes 0F 1E 08 06 11 05 18.

#include "tests/engine/EngineRig.h"

#include <gtest/gtest.h>

#include <limits>

using enginefakes::EngineRig;

namespace {

const std::string POLL_1 = "7E 04 01 25 DB 01 00";
const std::string POLL_5 = "7E 04 05 25 DF 09 00";
const std::string CLOCK_1 = "7E 0B 01 28 0F 1E 08 06 11 05 18 C5 57 00";
const std::string CLOCK_5_ALT = "7E 0B 05 23 0F 1E 08 06 11 05 18 CA 5B 00";
using Frames = std::vector<std::string>;

// A started engine whose thread's start is made with the clock check as given.
struct ClockRig : EngineRig {
    explicit ClockRig(bool clockCheck = false)
    {
        road->Standing(1, "01 01");
        road->Standing(5, "05 04");
        if (Start() != 1) throw std::runtime_error("engine did not start");
        sio->ClockState().clockCheck = clockCheck;
        sio->LinkThreadBegin();
    }
    LinkClockState& Clocks() { return sio->ClockState(); }
    // The frames of the next pass.
    Frames PassFrames()
    {
        road->ClearFrames();
        Pass();
        return road->Frames();
    }
};

} // namespace

TEST(ClockSetting, AtTheThreadsStartWhenTheClockCheckIsOn)
{
    ClockRig rig(true);
    EXPECT_EQ(rig.PassFrames(), (Frames{CLOCK_1, POLL_1}));
    EXPECT_EQ(rig.PassFrames(), (Frames{POLL_1})) << "the scan wrapped without a request";

    ClockRig off(false);
    EXPECT_EQ(off.PassFrames(), (Frames{POLL_1}));
}

TEST(ClockSetting, ClockSyncRequestSetsEveryNodeOnceAfterTheWrap)
{
    ClockRig rig;
    rig.PollOnly({1, 5});
    rig.Share().nodeType[5] = 9;
    EXPECT_EQ(rig.PassFrames(), (Frames{POLL_1}));
    rig.Clocks().clockSyncRequest = true;
    EXPECT_EQ(rig.PassFrames(), (Frames{POLL_5}));
    EXPECT_EQ(rig.PassFrames(), (Frames{CLOCK_1, POLL_1}));
    EXPECT_EQ(rig.PassFrames(), (Frames{CLOCK_5_ALT, POLL_5}));
    EXPECT_EQ(rig.PassFrames(), (Frames{POLL_1}));
    EXPECT_FALSE(rig.Clocks().clockSyncRequest.load());
    EXPECT_FALSE(rig.Clocks().clockSettingPending.load());
}

// Per plan, the nodes whose clocks each pass sets after a clock-sync request: every node once,
// in the scan that follows the wrap, however the scan wraps (in the node search, or in the
// cursor's advance past a polled node 254).
TEST(ClockSetting, EachPlanSetsEveryClockOnceAfterARequest)
{
    struct Case {
        std::vector<int> plan;
        std::vector<std::vector<int>> clocksByPass;
    };
    const Case cases[] = {
        {{1, 5}, {{}, {1}, {5}, {}, {}, {}}},
        {{1, 254}, {{}, {1}, {254}, {}, {}, {}}},
        {{254}, {{}, {254}, {}, {}}},
        {{0, 254}, {{}, {}, {0}, {254}, {}, {}}},   // the first pass polls 254
    };
    for (const Case& c : cases) {
        ClockRig rig;
        for (auto& p : rig.Share().pollNode) p = 0;
        for (int n : c.plan) rig.Share().pollNode[n] = 1;
        rig.Pass();
        rig.Clocks().clockSyncRequest = true;
        std::vector<std::vector<int>> clocks;
        for (std::size_t i = 0; i < c.clocksByPass.size(); ++i) {
            rig.road->ClearFrames();
            rig.Pass();
            std::vector<int> set;
            for (const std::string& body : rig.road->Bodies())
                if (body.substr(3, 2) == "28" || body.substr(3, 2) == "23") set.push_back(std::stoi(body.substr(0, 2), nullptr, 16));
            clocks.push_back(set);
        }
        EXPECT_EQ(clocks, c.clocksByPass) << "plan of " << c.plan.size() << " nodes, last " << c.plan.back();
        EXPECT_FALSE(rig.Clocks().clockSettingPending.load()) << c.plan.back();
    }
}

// With the usual plans the node cursor stands past node 1 at every pass, so the periodic
// setting starts as a clock-sync request and covers the next whole scan.
TEST(ClockSetting, PeriodicSettingFiresWithTheDefaultPlan)
{
    ClockRig rig;
    EXPECT_EQ(rig.PassFrames(), (Frames{POLL_1}));
    rig.Clocks().clockCheck = true;
    rig.Clocks().passCounter = 19999;
    EXPECT_EQ(rig.PassFrames(), (Frames{POLL_1}));
    EXPECT_EQ(rig.Clocks().passCounter.load(), 20000);
    EXPECT_EQ(rig.PassFrames(), (Frames{CLOCK_1, POLL_1}));
    EXPECT_EQ(rig.Clocks().passCounter.load(), 0);
    EXPECT_EQ(rig.PassFrames(), (Frames{POLL_1}));
    EXPECT_EQ(rig.Clocks().passCounter.load(), 1);

    // The counter runs only with the clock check and polling on, and cannot overflow.
    rig.Clocks().clockCheck = false;
    rig.Pass();
    EXPECT_EQ(rig.Clocks().passCounter.load(), 1);
    rig.Clocks().clockCheck = true;
    rig.sio->SetPollOn(false);
    rig.Pass();
    EXPECT_EQ(rig.Clocks().passCounter.load(), 1);
    rig.sio->SetPollOn(true);
    rig.Clocks().passCounter = std::numeric_limits<std::int32_t>::max();
    EXPECT_EQ(rig.PassFrames(), (Frames{CLOCK_1, POLL_1}));
    EXPECT_EQ(rig.Clocks().passCounter.load(), 0);
}

TEST(ClockSetting, ClockSyncMinutes)
{
    struct Step {
        int hour, minute;
        bool request;
    };
    struct Case {
        const char* name;
        int m1, m2;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"0 and 600", 0, 600, {{0, 0, true}, {0, 0, false}, {0, 1, false}, {10, 0, true}, {10, 0, false}, {0, 0, true}}},
        {"600 twice", 600, 600, {{9, 59, false}, {10, 0, true}, {10, 0, false}, {10, 1, false}}},
        {"none", 0, 0, {{0, 0, false}, {10, 0, false}}},
    };
    for (const Case& c : cases) {
        ClockRig rig;
        rig.sio->SetPollOn(false);   // nothing polled: the request stays to be seen
        rig.Clocks().syncMinute1 = c.m1;
        rig.Clocks().syncMinute2 = c.m2;
        for (const Step& s : c.steps) {
            platform::LocalTime t = enginefakes::RIG_TIME;
            t.hour = s.hour;
            t.minute = s.minute;
            rig.clock->Set(t);
            rig.Pass();
            EXPECT_EQ(rig.Clocks().clockSyncRequest.exchange(false), s.request)
                << c.name << " at " << s.hour << ":" << s.minute;
        }
    }
}

TEST(ClockSetting, Form0SetsTheNetworkControllersAndTheirReaders)
{
    ClockRig rig(true);
    ShareBlock& b = rig.Share();
    b.networkForm = 0;
    rig.PollOnly({2, 3, 4, 70});
    b.readerType[2] = 1;   // 537E readers: their clocks are set through the controller
    b.readerType[3] = 2;
    b.tcpNode[4] = 1;      // not on the serial line: left alone
    rig.road->Standing(2, enginefakes::NoEventBody318(2));
    EXPECT_EQ(rig.PassFrames(), (Frames{"7E 04 02 30 CD FF 00", "7E 0E 02 47 09 FF 28 0F 1E 08 06 11 05 18 77 59 00",
                                        "7E 04 02 2F D2 03 00", "7E 04 03 30 CC FF 00", "7E 04 03 2F D3 05 00",
                                        "7E 04 02 25 D8 FF 00"}));
}

TEST(ClockSetting, NoClockForFormsTwoAndThreeNorForGsmNodes)
{
    for (std::int32_t form : {2, 3}) {
        ClockRig rig(true);
        rig.Share().networkForm = form;
        EXPECT_EQ(rig.PassFrames(), (Frames{"7E 04 01 41 BF 01 00"})) << form;
    }
    ClockRig rig(true);
    rig.gsm->nodes = {1};
    EXPECT_EQ(rig.PassFrames(), (Frames{"7E 04 01 25 DB 01"})) << "the GSM road frames without trailer";
}
