#pragma once
// The GSM modem's numeric result codes (the modem is switched to numeric results before it
// dials) and the text shown for each in the dial popup. A code travels as one character: its
// distance from '0', so '0'..'9' are codes 0 to 9 and ':', ';', '<' are codes 10 to 12.

#include <string_view>

inline constexpr int MODEM_RESULT_OK = 0;
inline constexpr int MODEM_RESULT_CONNECT = 1;
inline constexpr int MODEM_RESULT_RING = 2;
inline constexpr int MODEM_RESULT_NO_CARRIER = 3;
inline constexpr int MODEM_RESULT_ERROR = 4;
inline constexpr int MODEM_RESULT_NO_DIALTONE = 5;
inline constexpr int MODEM_RESULT_BUSY = 6;
inline constexpr int MODEM_RESULT_CONNECT_2400 = 7;
inline constexpr int MODEM_RESULT_CONNECT_4800 = 8;
inline constexpr int MODEM_RESULT_CONNECT_9600 = 9;
inline constexpr int MODEM_RESULT_CONNECT_14400 = 10;
inline constexpr int MODEM_RESULT_ALERTING = 11;
inline constexpr int MODEM_RESULT_DIALING = 12;
inline constexpr int MODEM_RESULT_LAST = MODEM_RESULT_DIALING;

// The popup text of a code, ending in CR LF ("BUSY\r\n"). A code outside 0..12 has no entry:
// it gets MODEM_RESULT_UNKNOWN_TEXT.
std::string_view ModemResultText(int code);
inline constexpr std::string_view MODEM_RESULT_UNKNOWN_TEXT = "UNKNOWN RESULT\r\n";

// The code a result character stands for (its distance from '0'; may be outside 0..12).
inline constexpr int ModemResultCode(char c)
{
    return static_cast<unsigned char>(c) - '0';
}

// True when, after this result, a call may be up or still coming up on the modem: a CONNECT
// of any speed, a call still in progress (RING, ALERTING, DIALING) or a code without an entry.
// Such a modem is hung up before its port is closed.
bool ModemResultMayLeaveCallUp(int code);
