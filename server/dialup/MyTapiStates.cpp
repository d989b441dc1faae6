/*
 * Turns a call state and its detail into display text by exact matching. CallStateText chooses by
 * state and hands the detail on only for dial tone and disconnect, where a helper maps the mode;
 * for other states the detail is ignored. Nothing is kept between calls.
 */
#include "server/dialup/MyTapiStates.h"

namespace {

std::string DialToneText(std::uint32_t mode)
{
    switch (mode) {
    case LINEDIALTONEMODE_NORMAL: return "DialTone Normal";
    case LINEDIALTONEMODE_SPECIAL: return "DialTone Special";
    case LINEDIALTONEMODE_INTERNAL: return "DialTone Internal";
    case LINEDIALTONEMODE_EXTERNAL: return "DialTone External";
    case LINEDIALTONEMODE_UNKNOWN: return "DialTone Unknow";
    case LINEDIALTONEMODE_UNAVAIL: return "DialTone Unavail";
    // The whole value is compared, not its single bits, so two modes together, 0x01 | 0x02 = 0x03,
    // also end in this plain text.
    default: return "DialTone";
    }
}

std::string DisconnectText(std::uint32_t mode)
{
    switch (mode) {
    case LINEDISCONNECTMODE_NORMAL: return "Disconnected: Remote";
    case LINEDISCONNECTMODE_UNKNOWN: return "Disconnected: Unknow";
    case LINEDISCONNECTMODE_REJECT: return "Disconnected: Reject";
    case LINEDISCONNECTMODE_PICKUP: return "Disconnected: Pickup";
    case LINEDISCONNECTMODE_FORWARDED: return "Disconnected: Forward";
    case LINEDISCONNECTMODE_BUSY: return "Disconnected: Busy";
    case LINEDISCONNECTMODE_NOANSWER: return "Disconnected: No answer";
    case LINEDISCONNECTMODE_NODIALTONE: return "Disconnected: No Dial Tone";
    // LINEDISCONNECTMODE_UNAVAIL (0x0800) has no case above, so it gets the general text, as 0
    // does.
    default: return TAPI_TEXT_DISCONNECTED;
    }
}

} // namespace

std::string CallStateText(std::uint32_t state, std::uint32_t detail)
{
    switch (state) {
    case LINECALLSTATE_IDLE: return "Idle";
    case LINECALLSTATE_OFFERING: return "Offering";
    case LINECALLSTATE_ACCEPTED: return "Accepted";
    case LINECALLSTATE_DIALTONE: return DialToneText(detail);
    case LINECALLSTATE_DIALING: return "Dialing";
    case LINECALLSTATE_RINGBACK: return "Ring Back";
    case LINECALLSTATE_BUSY: return "Busy";
    case LINECALLSTATE_CONNECTED: return "Connected";
    case LINECALLSTATE_PROCEEDING: return "Proceeding";
    case LINECALLSTATE_DISCONNECTED: return DisconnectText(detail);
    // LINECALLSTATE_SPECIALINFO, LINECALLSTATE_ONHOLD and LINECALLSTATE_UNKNOWN end here too,
    // whatever their detail.
    default: return {};
    }
}
