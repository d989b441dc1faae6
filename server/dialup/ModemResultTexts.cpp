/*
 * Maps a modem's numeric result to its popup text by table lookup, and separately decides whether
 * that result calls for a hang-up.
 */
#include "server/dialup/ModemResultTexts.h"

#include <array>

namespace {

// The code is the index, so the order must follow the MODEM_RESULT_ constants: 6 gives "BUSY".
constexpr std::array<std::string_view, MODEM_RESULT_LAST + 1> TEXTS = {
    "OK\r\n",
    "CONNECT\r\n",
    "RING\r\n",
    "NO CARRIER\r\n",
    "ERROR\r\n",
    "NO DIALTONE\r\n",
    "BUSY\r\n",
    "CONNECT 2400/RLP\r\n",
    "CONNECT 4800/RLP\r\n",
    "CONNECT 9600/RLP\r\n",
    "CONNECT 14400/RLP\r\n",
    "ALERTING\r\n",
    "DIALING\r\n",
};

} // namespace

std::string_view ModemResultText(int code)
{
    if (code < 0 || code > MODEM_RESULT_LAST) return MODEM_RESULT_UNKNOWN_TEXT;
    return TEXTS[static_cast<std::size_t>(code)];
}

bool ModemResultMayLeaveCallUp(int code)
{
    // Only results listed here rule a call out; a newly added code counts as a possible call until
    // it is listed.
    switch (code) {
    case MODEM_RESULT_OK:
    case MODEM_RESULT_NO_CARRIER:
    case MODEM_RESULT_ERROR:
    case MODEM_RESULT_NO_DIALTONE:
    case MODEM_RESULT_BUSY:
        return false;
    default:
        return true;
    }
}
