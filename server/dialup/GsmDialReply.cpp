/*
 * Walks the modem's collected answer line by line, skips the command's echo and turns the first
 * other complete line into a verdict.
 */
#include "server/dialup/GsmDialReply.h"

#include "server/dialup/ModemResultTexts.h"

DialVerdict JudgeDialReply(std::string_view text)
{
    std::size_t p = 0;
    for (;;) {
        while (p < text.size() && (text[p] == '\r' || text[p] == '\n')) ++p;
        if (p >= text.size()) return {};
        const std::size_t cr = text.find('\r', p);
        // Without its CR the line may still grow: "1" could be the start of "149", so it is not
        // judged yet.
        if (cr == std::string_view::npos) return {};
        const std::string_view line = text.substr(p, cr - p);
        p = cr + 1;
        if (line.front() == 'A' || line.front() == 'a') continue;   // the command's echo

        const bool connected = line == "1" || (line.size() >= 2 && line.substr(line.size() - 2) == "49");
        if (connected) return {DialReplyState::Connected, MODEM_RESULT_CONNECT};
        return {DialReplyState::Failed, ModemResultCode(line.back())};
    }
}
