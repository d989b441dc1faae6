#include "server/dialup/CGsmChannel.h"

#include "protocol/ControllerFrame.h"
#include "server/dialup/GsmDialReply.h"
#include "server/road/LinkIndicator.h"
#include "server/dialup/ModemResultTexts.h"

#include <algorithm>
#include <cstring>

namespace {

// Numeric results, and the modem's own hang-up of any call it may still hold.
constexpr std::string_view AT_NUMERIC_RESULTS = "ATV0+CHUP\r\n";
constexpr std::string_view AT_GSM_DATA_SERVICE = "AT+CSNS=4\r\n";
constexpr std::string_view AT_ESCAPE = "+++";
constexpr std::string_view AT_HANG_UP = "ATH\r\n";
constexpr std::string_view LINE_END = "\r\n";
// The modem has answered "+++" once this many bytes came back ("0\r" in numeric mode).
constexpr int ESCAPE_ANSWER_BYTES = 2;

constexpr std::string_view TITLE_AUTO_DIALING = "GSM Auto Dialing... ";
constexpr std::string_view TITLE_DIALING = "GSM Dialing... ";
constexpr std::string_view TITLE_CONNECTION = "GSM connection... ";
constexpr std::string_view TEXT_HANGUP = "Hangup !";

} // namespace

CGsmChannel::~CGsmChannel()
{
    if (connected_ && env_.port) {
        HangUpModem(true);
        ClosePort();
    }
}

void CGsmChannel::Reset()
{
    modemPort_ = 0;
    dialText_.clear();
    dialTimes_.fill(0);
}

int CGsmChannel::NowMinute() const
{
    if (!env_.clock) return 0;
    const platform::LocalTime t = env_.clock->Now();
    return t.hour * 60 + t.minute;
}

void CGsmChannel::Sleep(std::chrono::milliseconds d) const
{
    if (env_.sleeper) env_.sleeper->Sleep(d);
}

void CGsmChannel::Popup(std::string_view title, std::string_view text) const
{
    if (env_.shell) env_.shell->Popup(std::string(title), std::string(text));
}

void CGsmChannel::ClosePort()
{
    env_.api->ClosePComm(env_.port);
}

bool CGsmChannel::SendAtCommand(std::string_view line)
{
    std::memcpy(command_.data(), line.data(), line.size());
    auto count = static_cast<std::uint16_t>(line.size());
    env_.api->ReadWritePComm(env_.port, command_.data(), reply_.data(), &count);
    if (count == 0) return false;
    // The rest of the reply, until a read brings nothing; it is not used.
    for (;;) {
        Sleep(GSM_COLLECT_WAIT);
        std::uint16_t got = GSM_READ_CAPACITY;
        if (!env_.api->ReadPComm(env_.port, reply_.data(), &got) || got == 0) return true;
    }
}

bool CGsmChannel::Dial(int portIndex)
{
    emptyPolls_ = 0;
    if (!env_.port || !env_.api) return false;
    if (!env_.api->OpenPComm(env_.port, portIndex)) {
        connected_ = false;
        return false;
    }
    env_.api->SetCommType(env_.port, SP_TYPE_RAW);
    Popup(TITLE_AUTO_DIALING, dialText_);

    // Without an answer the port stays open in raw mode.
    if (!SendAtCommand(AT_NUMERIC_RESULTS)) return false;
    if (!SendAtCommand(AT_GSM_DATA_SERVICE)) return false;

    // The table loader lets only a checked dial text of up to 254 characters through.
    const std::size_t sent = std::min(dialText_.size(), COMMAND_BUFFER_SIZE - LINE_END.size());
    std::memcpy(command_.data(), dialText_.data(), sent);
    std::memcpy(command_.data() + sent, LINE_END.data(), LINE_END.size());
    auto count = static_cast<std::uint16_t>(sent + LINE_END.size());
    env_.api->ReadWritePComm(env_.port, command_.data(), reply_.data(), &count);

    std::string collected;
    DialVerdict verdict;
    std::size_t brought = std::min<std::size_t>(count, reply_.size());
    for (int pass = 0; pass < GSM_DIAL_PASSES && !StopRequested(); ++pass) {
        const std::size_t room = GSM_COLLECT_MAX - collected.size();
        collected.append(reinterpret_cast<const char*>(reply_.data()), std::min(brought, room));
        verdict = JudgeDialReply(collected);
        if (verdict.state != DialReplyState::Incomplete) break;

        std::uint16_t got = GSM_READ_CAPACITY;
        const bool any = env_.api->ReadPComm(env_.port, reply_.data(), &got) && got > 0;
        brought = any ? std::min<std::size_t>(got, GSM_READ_CAPACITY) : 0;
        if (!any) {
            if (pass >= GSM_DIAL_LAST_QUIET_PASS) break;
            Sleep(GSM_DIAL_PASS_WAIT);
        }
    }

    if (verdict.state == DialReplyState::Connected) {
        env_.api->SetCommType(env_.port, SP_TYPE_FRAMED);
        schedule_.retryTime = 0;
        connected_ = true;
        connectionMinute_ = NowMinute();
        return true;
    }

    if (verdict.state == DialReplyState::Failed) Popup(TITLE_DIALING, ModemResultText(verdict.code));
    // A modem that gave no result, a CONNECT we do not take or a call still in progress may
    // hold a call: it is put on hook before the port goes, so no call stays up unseen.
    // On a stop no call is up yet: "ATH" alone ends the dial.
    if (verdict.state == DialReplyState::Incomplete || ModemResultMayLeaveCallUp(verdict.code))
        HangUpModem(!StopRequested());
    ClosePort();
    connected_ = false;
    return false;
}

bool CGsmChannel::Exchange(const std::uint8_t* request, std::uint8_t* reply, std::size_t replySize,
                           std::uint16_t& count)
{
    const std::size_t n = count;
    count = 0;
    if (!env_.port || !env_.api || n > COMMAND_BUFFER_SIZE) return false;
    env_.api->SetCommType(env_.port, SP_TYPE_FRAMED);
    std::memcpy(command_.data(), request, n);
    auto got = static_cast<std::uint16_t>(n);
    const bool framed = env_.api->ReadWritePComm(env_.port, command_.data(), reply_.data(), &got) != 0;
    count = got;
    const std::size_t length = std::min<std::size_t>(got, reply_.size());
    const bool good = framed && length <= replySize && CheckFramePrefix(reply_.data(), length) == FrameCheck::Good;
    if (good) std::memcpy(reply, reply_.data(), length);
    if (env_.shell) env_.shell->Icon(good ? IDI_LINK_OK : IDI_LINK_ERROR);
    return good;
}

void CGsmChannel::HangUpModem(bool mayBeUp)
{
    env_.api->SetCommType(env_.port, SP_TYPE_RAW);
    std::uint16_t discard = GSM_READ_CAPACITY;
    env_.api->ReadPComm(env_.port, reply_.data(), &discard);

    bool up = mayBeUp;
    for (int attempt = 0; attempt < GSM_ESCAPE_ATTEMPTS && up && !StopRequested(); ++attempt) {
        Sleep(GSM_ESCAPE_GUARD);
        std::memcpy(command_.data(), AT_ESCAPE.data(), AT_ESCAPE.size());
        auto count = static_cast<std::uint16_t>(AT_ESCAPE.size());
        env_.api->ReadWritePComm(env_.port, command_.data(), reply_.data(), &count);
        int total = count;
        for (int check = 0; check < GSM_ESCAPE_CHECKS; ++check) {
            if (total >= ESCAPE_ANSWER_BYTES) {
                up = false;
                break;
            }
            if (check + 1 == GSM_ESCAPE_CHECKS) break;
            Sleep(GSM_ESCAPE_CHECK_WAIT);
            std::uint16_t got = GSM_READ_CAPACITY;
            env_.api->ReadPComm(env_.port, reply_.data(), &got);
            total += std::min<std::uint16_t>(got, GSM_READ_CAPACITY);
        }
    }

    // Sent also when the modem never answered "+++"; its reply is not examined, but waited
    // for (within the library's reply wait): the next dial reopens and purges the port at
    // once, and an ATH the modem has not taken yet would be purged with it, the call left up.
    std::memcpy(command_.data(), AT_HANG_UP.data(), AT_HANG_UP.size());
    auto count = static_cast<std::uint16_t>(AT_HANG_UP.size());
    env_.api->ReadWritePComm(env_.port, command_.data(), reply_.data(), &count);
    connected_ = false;
}

void CGsmChannel::HangUp()
{
    if (!env_.port || !env_.api || (connected_ && StopRequested())) return;
    HangUpModem(connected_);
    Popup(TITLE_CONNECTION, TEXT_HANGUP);
}
