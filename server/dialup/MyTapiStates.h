#pragma once
// The telephony interface's terms that the modem call is described in (its 1.4 values), and
// the state texts of a call as the main frame and the dial-up window read them.

#include <cstdint>
#include <string>

// Messages of the line callback.
inline constexpr std::uint32_t LINE_CALLSTATE = 2;
inline constexpr std::uint32_t LINE_CLOSE = 3;
inline constexpr std::uint32_t LINE_REPLY = 12;

// Call states (LINE_CALLSTATE param1).
inline constexpr std::uint32_t LINECALLSTATE_IDLE = 0x00000001;
inline constexpr std::uint32_t LINECALLSTATE_OFFERING = 0x00000002;
inline constexpr std::uint32_t LINECALLSTATE_ACCEPTED = 0x00000004;
inline constexpr std::uint32_t LINECALLSTATE_DIALTONE = 0x00000008;
inline constexpr std::uint32_t LINECALLSTATE_DIALING = 0x00000010;
inline constexpr std::uint32_t LINECALLSTATE_RINGBACK = 0x00000020;
inline constexpr std::uint32_t LINECALLSTATE_BUSY = 0x00000040;
inline constexpr std::uint32_t LINECALLSTATE_SPECIALINFO = 0x00000080;
inline constexpr std::uint32_t LINECALLSTATE_CONNECTED = 0x00000100;
inline constexpr std::uint32_t LINECALLSTATE_PROCEEDING = 0x00000200;
inline constexpr std::uint32_t LINECALLSTATE_ONHOLD = 0x00000400;
inline constexpr std::uint32_t LINECALLSTATE_DISCONNECTED = 0x00004000;
inline constexpr std::uint32_t LINECALLSTATE_UNKNOWN = 0x00008000;

// Dial-tone modes (param2 of LINECALLSTATE_DIALTONE).
inline constexpr std::uint32_t LINEDIALTONEMODE_NORMAL = 0x01;
inline constexpr std::uint32_t LINEDIALTONEMODE_SPECIAL = 0x02;
inline constexpr std::uint32_t LINEDIALTONEMODE_INTERNAL = 0x04;
inline constexpr std::uint32_t LINEDIALTONEMODE_EXTERNAL = 0x08;
inline constexpr std::uint32_t LINEDIALTONEMODE_UNKNOWN = 0x10;
inline constexpr std::uint32_t LINEDIALTONEMODE_UNAVAIL = 0x20;

// Disconnect modes (param2 of LINECALLSTATE_DISCONNECTED).
inline constexpr std::uint32_t LINEDISCONNECTMODE_NORMAL = 0x0001;   // the remote side hung up
inline constexpr std::uint32_t LINEDISCONNECTMODE_UNKNOWN = 0x0002;
inline constexpr std::uint32_t LINEDISCONNECTMODE_REJECT = 0x0004;
inline constexpr std::uint32_t LINEDISCONNECTMODE_PICKUP = 0x0008;
inline constexpr std::uint32_t LINEDISCONNECTMODE_FORWARDED = 0x0010;
inline constexpr std::uint32_t LINEDISCONNECTMODE_BUSY = 0x0020;
inline constexpr std::uint32_t LINEDISCONNECTMODE_NOANSWER = 0x0040;
inline constexpr std::uint32_t LINEDISCONNECTMODE_UNAVAIL = 0x0800;
inline constexpr std::uint32_t LINEDISCONNECTMODE_NODIALTONE = 0x1000;

// Call privilege (param3 of LINE_CALLSTATE).
inline constexpr std::uint32_t LINECALLPRIVILEGE_OWNER = 0x04;

// Error codes (negative as 32-bit signed results).
inline constexpr std::int32_t LINEERR_BADDEVICEID = static_cast<std::int32_t>(0x80000002u);
inline constexpr std::int32_t LINEERR_INVALADDRESS = static_cast<std::int32_t>(0x80000010u);
inline constexpr std::int32_t LINEERR_NODEVICE = static_cast<std::int32_t>(0x80000042u);
inline constexpr std::int32_t LINEERR_OPERATIONFAILED = static_cast<std::int32_t>(0x80000048u);
inline constexpr std::int32_t LINEERR_RESOURCEUNAVAIL = static_cast<std::int32_t>(0x8000004Bu);

// One message of the line callback.
struct LineMessage {
    std::uint32_t device = 0;    // the call's handle for LINE_CALLSTATE
    std::uint32_t message = 0;   // LINE_*
    std::uint32_t param1 = 0;
    std::uint32_t param2 = 0;
    std::uint32_t param3 = 0;
};

// Receives the line's messages; implemented by MyTapi. Called on the line's own thread (and
// by tests), one message at a time.
class LineEvents {
public:
    virtual ~LineEvents() = default;
    virtual void LineCallback(const LineMessage& m) = 0;
};

inline constexpr char TAPI_TEXT_CLOSE[] = "Close";
inline constexpr char TAPI_TEXT_INITIALIZING[] = "Initializing";
inline constexpr char TAPI_TEXT_REPLY_SUCCESS[] = "LINE_REPLY_SUCCESS";
inline constexpr char TAPI_TEXT_HANGUP[] = "Hangup";
inline constexpr char TAPI_TEXT_DISCONNECTED[] = "Disconnected";

// The state text a call state sets: detail is the dial-tone mode or the disconnect mode.
// Empty for a state that leaves the text unchanged. For LINECALLSTATE_DISCONNECTED the final
// text (after "Disconnected"): the mode's text, or "Disconnected" for a mode without one.
std::string CallStateText(std::uint32_t state, std::uint32_t detail);
