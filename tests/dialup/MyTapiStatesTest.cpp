// MyTapi's line callback fed message by message: state texts, result word, connected flag and
// notices; and MakeCall's and HangUp's cases that need no modem.

#include "server/dialup/MyTapi.h"
#include "tests/dialup/GsmFakes.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

using namespace gsmfakes;

namespace {

// Feeds hand-made line messages to MyTapi and checks the state text, result word, connected flag
// and notices after them, with no modem involved. CallState builds the call-state messages, and
// TapiRig brings a MyTapi to the point where a new call would start, with a window registered. The
// messages act on one object in turn, so the result word depends on those before it, whereas the
// text follows from the latest message that has one. The last test covers MakeCall and HangUp
// where they end before a modem is reached.
LineMessage CallState(std::uint32_t state, std::uint32_t detail = 0, std::uint32_t privilege = 0)
{
    return {7, LINE_CALLSTATE, state, detail, privilege};
}

// MyTapi with an empty modem list and a window for its notices. The call request fails when
// the line is to be opened (there is no modem), which leaves the window set; then the result
// word is brought to 0 as a new call would have it, and the callback is fed by hand.
struct TapiRig {
    testsupport::TestEnv env;
    std::shared_ptr<RecordingSleeper> sleeper = std::make_shared<RecordingSleeper>();
    // Declared after the test environment, so the profile is looked up in the test's own folders,
    // and after the sleeper it is given.
    MyTapi tapi{platform::Profile("modems"), sleeper};
    RecordingNotify notify;

    TapiRig()
    {
        EXPECT_EQ(tapi.MakeCall("5551234", &notify), LINEERR_BADDEVICEID);
        // The failed call left an error code in the result word. The close message turns it into
        // -1 and the idle message after it into 0, so the next message counts as 1. None of this
        // posts a notice, which lets the tests compare whole notice lists.
        tapi.LineCallback({0, LINE_CLOSE, 0, 0, 0});
        EXPECT_EQ(tapi.ResultWord(), -1);
        tapi.LineCallback(CallState(LINECALLSTATE_IDLE));
        EXPECT_EQ(tapi.ResultWord(), 0);
    }
};

TEST(MyTapiStates, ACallFromItsRequestToTheRemoteHangUp)
{
    TapiRig rig;
    // One message and what must hold after it. The word climbs by one per message, even for a
    // state without a text or a message of another kind, until the disconnect sets it to -1 and
    // idle brings it back to 0.
    const struct Step {
        LineMessage m;
        const char* text;
        std::int32_t word;
        bool connected;
    } steps[] = {
        {{0, LINE_REPLY, 1, 0, 0}, "LINE_REPLY_SUCCESS", 1, false},
        {CallState(LINECALLSTATE_DIALTONE, LINEDIALTONEMODE_NORMAL, LINECALLPRIVILEGE_OWNER), "DialTone Normal", 2,
         false},
        {CallState(LINECALLSTATE_DIALING), "Dialing", 3, false},
        {CallState(LINECALLSTATE_PROCEEDING), "Proceeding", 4, false},
        {CallState(LINECALLSTATE_RINGBACK), "Ring Back", 5, false},
        {CallState(LINECALLSTATE_CONNECTED), "Connected", 6, true},
        {CallState(LINECALLSTATE_ONHOLD), "Connected", 7, true},   // a state without a text
        {{0, 8, 0, 0, 0}, "Connected", 8, true},                   // another message
        {CallState(LINECALLSTATE_DISCONNECTED, LINEDISCONNECTMODE_NORMAL), "Disconnected: Remote", -1, false},
        {CallState(LINECALLSTATE_IDLE), "Idle", 0, false},
    };
    // The steps build on each other and cannot be reordered: "Connected" stays through the on-hold
    // step just because the step before it set that text.
    for (const auto& s : steps) {
        SCOPED_TRACE(s.text);
        rig.tapi.LineCallback(s.m);
        EXPECT_EQ(rig.tapi.StateText(), s.text);
        EXPECT_EQ(rig.tapi.ResultWord(), s.word);
        EXPECT_EQ(rig.tapi.Connected(), s.connected);
    }
    // The disconnect posts one notice and the idle message after it adds none.
    EXPECT_EQ(rig.notify.Notices(), (std::vector<std::uint32_t>{TAPI_NOTIFY_DISCONNECTED}));
    EXPECT_EQ(rig.tapi.CommLine(), nullptr) << "no line was connected";
}

TEST(MyTapiStates, TextsOfDialToneAndDisconnectModes)
{
    // A mode without a text of its own falls back to the bare state name, as 0x40 does for the
    // dial tone and LINEDISCONNECTMODE_UNAVAIL for the disconnect. Texts are compared exactly, so
    // "Unknow" is part of what is expected.
    const struct {
        std::uint32_t state, mode;
        const char* text;
    } cases[] = {
        {LINECALLSTATE_DIALTONE, LINEDIALTONEMODE_SPECIAL, "DialTone Special"},
        {LINECALLSTATE_DIALTONE, LINEDIALTONEMODE_INTERNAL, "DialTone Internal"},
        {LINECALLSTATE_DIALTONE, LINEDIALTONEMODE_EXTERNAL, "DialTone External"},
        {LINECALLSTATE_DIALTONE, LINEDIALTONEMODE_UNKNOWN, "DialTone Unknow"},
        {LINECALLSTATE_DIALTONE, LINEDIALTONEMODE_UNAVAIL, "DialTone Unavail"},
        {LINECALLSTATE_DIALTONE, 0x40, "DialTone"},
        {LINECALLSTATE_DISCONNECTED, LINEDISCONNECTMODE_UNKNOWN, "Disconnected: Unknow"},
        {LINECALLSTATE_DISCONNECTED, LINEDISCONNECTMODE_REJECT, "Disconnected: Reject"},
        {LINECALLSTATE_DISCONNECTED, LINEDISCONNECTMODE_PICKUP, "Disconnected: Pickup"},
        {LINECALLSTATE_DISCONNECTED, LINEDISCONNECTMODE_FORWARDED, "Disconnected: Forward"},
        {LINECALLSTATE_DISCONNECTED, LINEDISCONNECTMODE_BUSY, "Disconnected: Busy"},
        {LINECALLSTATE_DISCONNECTED, LINEDISCONNECTMODE_NOANSWER, "Disconnected: No answer"},
        {LINECALLSTATE_DISCONNECTED, LINEDISCONNECTMODE_NODIALTONE, "Disconnected: No Dial Tone"},
        {LINECALLSTATE_DISCONNECTED, LINEDISCONNECTMODE_UNAVAIL, "Disconnected"},
        {LINECALLSTATE_OFFERING, 0, "Offering"},
        {LINECALLSTATE_ACCEPTED, 0, "Accepted"},
    };
    // One rig serves the whole table, which also shows that a text does not depend on the state
    // before it: a dial tone may follow anything.
    TapiRig rig;
    for (const auto& c : cases) {
        rig.tapi.LineCallback(CallState(c.state, c.mode));
        EXPECT_EQ(rig.tapi.StateText(), c.text);
    }
}

TEST(MyTapiStates, BusyAndAFailedRequestNotifyTheWindow)
{
    TapiRig rig;
    rig.tapi.LineCallback(CallState(LINECALLSTATE_DIALING));
    // The fourth field of a reply holds its outcome: 0 is success, and an error is a negative code
    // carried as unsigned. It must come back as the same negative number in the result word.
    rig.tapi.LineCallback({0, LINE_REPLY, 1, static_cast<std::uint32_t>(LINEERR_OPERATIONFAILED), 0});
    EXPECT_EQ(rig.tapi.ResultWord(), LINEERR_OPERATIONFAILED);
    EXPECT_EQ(rig.tapi.StateText(), "Dialing") << "a failed reply leaves the text";
    rig.tapi.LineCallback(CallState(LINECALLSTATE_BUSY));
    EXPECT_EQ(rig.tapi.StateText(), "Busy");
    // The error code itself is the notice value for a failed request, while busy has a constant of
    // its own. The list also fixes their order.
    EXPECT_EQ(rig.notify.Notices(),
              (std::vector<std::uint32_t>{static_cast<std::uint32_t>(LINEERR_OPERATIONFAILED), TAPI_NOTIFY_BUSY}));
}

TEST(MyTapiStates, AWriteFailureOnlyPostsTheNotice)
{
    TapiRig rig;
    rig.tapi.LineCallback(CallState(LINECALLSTATE_CONNECTED));
    rig.tapi.OnWriteFailure();
    EXPECT_EQ(rig.notify.Notices(), (std::vector<std::uint32_t>{TAPI_NOTIFY_WRITE_FAILED}));
    EXPECT_EQ(rig.tapi.StateText(), "Connected");
    EXPECT_TRUE(rig.tapi.Connected()) << "the hang-up belongs to the user-interface thread";
    rig.tapi.LineCallback(CallState(LINECALLSTATE_DISCONNECTED, LINEDISCONNECTMODE_NORMAL));
    // A write failure is reported even after the call has ended. Just the last notice is checked,
    // because the disconnect has posted its own in between.
    rig.tapi.OnWriteFailure();
    EXPECT_EQ(rig.notify.Notices().back(), TAPI_NOTIFY_WRITE_FAILED);
}

TEST(MyTapiStates, CallsThatNeverReachAModem)
{
    testsupport::TestEnv env;
    auto sleeper = std::make_shared<RecordingSleeper>();
    MyTapi tapi(platform::Profile("modems"), sleeper);
    RecordingNotify notify;

    EXPECT_EQ(tapi.HangUp(), 0) << "no line application";
    EXPECT_EQ(tapi.StateText(), "Close");
    // Without a call there is no guard time to sit out, so hanging up must return without
    // sleeping.
    EXPECT_TRUE(sleeper->waits.empty());

    // The 0 returned here does not mean that a call was started; Initialised tells the two cases
    // apart.
    EXPECT_EQ(tapi.MakeCall("12", &notify), 0) << "too short: no call, and no error either";
    EXPECT_EQ(tapi.ResultWord(), 0);
    EXPECT_FALSE(tapi.Initialised());

    // The number is checked before the modem list is read: the list is empty here too, yet the
    // error is the one for the address.
    EXPECT_EQ(tapi.MakeCall("5551234\rATZ", &notify), LINEERR_INVALADDRESS);
    EXPECT_LT(tapi.ResultWord(), 0) << "the dial-up window sees the failure at once";
    EXPECT_FALSE(tapi.Initialised());

    EXPECT_EQ(tapi.MakeCall("5551234", &notify), LINEERR_BADDEVICEID) << "no modem in the list";
    EXPECT_LT(tapi.ResultWord(), 0);
    EXPECT_FALSE(tapi.Initialised());
    EXPECT_EQ(tapi.StateText(), "Close");
    // These failures reach the caller through the return value and the result word, so no notice
    // is posted for them as well.
    EXPECT_TRUE(notify.Notices().empty());
}

} // namespace
