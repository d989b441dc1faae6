#pragma once
// Judging what a GSM modem has answered to its dial command line, in numeric result mode.
//
// The collected text holds the echo of the command line (when echo is on), then the result:
// its code and a CR ("ATD0912345678\r1\r"). A reply is judged only once the result is
// complete, so a CONNECT whose CR has not come yet is not taken for a failure. Lines that
// begin with 'A' or 'a' are the echo of the command line (no result starts so), and CR and LF
// around lines are skipped.

#include <string_view>

enum class DialReplyState {
    Incomplete,   // no complete result after the echo yet
    Connected,    // result "1", or a result ending in "49" (the modem's data connection codes)
    Failed,       // any other result; `code` is its last character's distance from '0'
};

struct DialVerdict {
    DialReplyState state = DialReplyState::Incomplete;
    int code = -1;   // Failed only; may lie outside the table of ModemResultTexts.h
};

DialVerdict JudgeDialReply(std::string_view collected);
