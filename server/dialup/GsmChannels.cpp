/*
 * Decides for each frame to a GSM node whether to use a call that is up, dial, or refuse, and ends
 * calls that bring no more events. Start must run first: it makes the port object, hands it to the
 * channels and loads the table that gives nodes their modem ports. Transact then asks PlanGsmDial
 * for the step and enters failed scheduled dials in the channel's schedule, while the methods run
 * after a poll count empty polls to decide when to hang up. The channels are given pointers to
 * members of this object, so it must outlive their use of them.
 */
#include "server/dialup/GsmChannels.h"

#include "platform/PathJoin.h"
#include "platform/Profile.h"
#include "protocol/CommandCodes.h"
#include "server/dialup/GsmTable.h"
#include "server/dialup/GsmWorkbookFile.h"
#include "protocol/NetworkForm.h"

#include <utility>

namespace {

constexpr std::string_view TITLE_CONNECT_FAILED = "GSM connect failed !";
constexpr std::string_view TEXT_RETRY = "Auto retry after 5 minutes !";
constexpr std::string_view TEXT_ABORT = "Have retry 3 times, Abort !";
constexpr std::size_t P_CTL = 1;

} // namespace

GsmChannels::GsmChannels(std::shared_ptr<PeloxCommApi> api, std::shared_ptr<const platform::Clock> clock,
                         std::shared_ptr<LinkSleeper> sleeper, Table table)
    : api_(api ? std::move(api) : std::make_shared<LibraryPeloxComm>()),
      clock_(clock ? std::move(clock) : std::make_shared<platform::SystemClock>()),
      sleeper_(sleeper ? std::move(sleeper) : std::make_shared<RealSleeper>()),
      table_(std::move(table))
{
    if (!table_.workbook) table_.workbook = std::make_shared<GsmWorkbookFile>();
    if (!table_.path) {
        table_.path = [] {
            const std::string folder = platform::Profile(GSM_SERVER_PROGRAM).GetString("Files", "Path");
            return folder.empty() ? std::filesystem::path() : platform::JoinPath(folder, GSM_TABLE_FILE);
        };
    }
    // No port object exists yet, so the channels begin with a null port, and Transact returns 0
    // until Start has made one.
    const GsmChannelEnv env{api_.get(), nullptr, clock_.get(), sleeper_.get(), &shell_, &stopRequested_};
    for (auto& ch : channels_) ch.Attach(env);
}

GsmChannels::~GsmChannels()
{
    stopRequested_ = nullptr;   // the calls still up are ended in full
    HangUpAll();
    for (auto& ch : channels_) ch.Detach();
    if (port_) api_->DeletePPort(port_);
}

int GsmChannels::Start()
{
    if (!port_) port_ = api_->CreatePPort();
    if (!port_) return 0;
    const GsmChannelEnv env{api_.get(), port_, clock_.get(), sleeper_.get(), &shell_, &stopRequested_};
    for (auto& ch : channels_) {
        ch.Attach(env);
        // Clears what an earlier Start loaded, so a node whose row has since gone does not keep
        // its old modem port.
        ch.Reset();
    }
    const std::filesystem::path path = table_.path();
    tableCreated_ = tableLoaded_ = 0;
    tableRefusals_.clear();
    if (!path.empty()) {
        tableCreated_ = CreateGsmTableFile(*table_.workbook, path);
        tableLoaded_ = LoadGsmTable(*table_.workbook, path, *this, &tableRefusals_);
    }
    return 1;
}

void GsmChannels::SetNetworkFormSource(std::function<std::int32_t()> form)
{
    std::lock_guard lock(formMutex_);
    form_ = std::move(form);
}

bool GsmChannels::IsHeldPoll(std::uint8_t ctl) const
{
    std::int32_t form = NET_FORM_5XX_6XXE;
    {
        // The source runs under the lock, so it must not call SetNetworkFormSource itself: the
        // mutex is not recursive.
        std::lock_guard lock(formMutex_);
        if (form_) form = form_();
    }
    const bool netPoll = form == NET_FORM_2 || form == NET_FORM_3;
    return ctl == (netPoll ? CMD_POLL_EVENT_NET : CMD_POLL_EVENT);
}

int GsmChannels::NowMinute(int* day) const
{
    const platform::LocalTime t = clock_->Now();
    if (day) *day = t.weekday;
    return t.hour * 60 + t.minute;
}

bool GsmChannels::HasModemPort(std::uint8_t node) const
{
    // A frame to 255 addresses every node; it never goes to a GSM modem.
    return node != GSM_BROADCAST_NODE && channels_[node].ModemPort() != 0;
}

void GsmChannels::HangUpAll()
{
    for (auto& ch : channels_)
        if (ch.Connected()) ch.HangUp();
}

int GsmChannels::Exchange(CGsmChannel& ch, const std::uint8_t* payload, std::size_t n, std::uint8_t* rx,
                          std::size_t rxSize)
{
    if (n > SP_MAX_FRAMED_REQUEST) return 0;
    auto count = static_cast<std::uint16_t>(n);
    return ch.Exchange(payload, rx, rxSize, count) ? 1 : 0;
}

int GsmChannels::Transact(std::uint8_t node, const std::uint8_t* payload, std::size_t n, std::uint8_t* rx,
                          std::size_t rxSize)
{
    CGsmChannel& ch = channels_[node];
    if (!HasModemPort(node) || payload == nullptr || n < 2 || !port_) return 0;
    if (ch.Connected()) return Exchange(ch, payload, n, rx, rxSize);

    // This comes before the plan, so another node's call ends even when this frame is then held or
    // refused.
    HangUpAll();
    int day = 0;
    const int now = NowMinute(&day);
    const GsmDialPlan plan = PlanGsmDial(ch.Schedule(), ch.DialTimes(), now, day, IsHeldPoll(payload[P_CTL]));

    switch (plan.step) {
    case GsmDialStep::FailAtOnce:
    case GsmDialStep::SeriesSpent:
        return 0;
    case GsmDialStep::HoldPoll:
        Icon(IDI_LINK_ERROR);
        return 0;
    case GsmDialStep::DialAtOnce:
        // Port 3 is passed as 2; HasModemPort has already ruled out 0, which would give -1. A
        // failure here is not entered in the retry series.
        if (!ch.Dial(ch.ModemPort() - 1)) {
            Icon(IDI_LINK_ERROR);
            return 0;
        }
        return Exchange(ch, payload, n, rx, rxSize);
    case GsmDialStep::Dial:
        break;
    }

    if (ch.Dial(ch.ModemPort() - 1)) {
        // Set only after a successful dial, so that PlanGsmDial passes over this slot for the rest
        // of its minute and does not repeat a call that has just ended.
        ch.Schedule().lastSlot = plan.slot;
        return Exchange(ch, payload, n, rx, rxSize);
    }
    // The clock is read again because dialling takes time: a dial begun at minute 510 that fails
    // at 511 is repeated at 516.
    const GsmRetryNotice notice = RecordGsmDialFailure(ch.Schedule(), NowMinute());
    shell_.Popup(std::string(TITLE_CONNECT_FAILED),
                 std::string(notice == GsmRetryNotice::Retry ? TEXT_RETRY : TEXT_ABORT));
    Icon(IDI_LINK_ERROR);
    return 0;
}

void GsmChannels::AfterPollEvent(std::uint8_t node)
{
    channels_[node].SetEmptyPolls(0);
}

bool GsmChannels::AfterEmptyPoll(std::uint8_t node)
{
    CGsmChannel& ch = channels_[node];
    if (!HasModemPort(node)) return false;
    ch.SetEmptyPolls(ch.EmptyPolls() + 1);
    if (!ch.Connected()) return false;
    if (ch.EmptyPolls() < GSM_EMPTY_POLL_LIMIT) return true;
    // A call made at minute 510 that reaches ten empty polls within 510 is kept; the next empty
    // poll at 511 ends it.
    if (NowMinute() == ch.ConnectionMinute()) return true;
    ch.HangUp();
    ch.SetEmptyPolls(0);
    return false;
}
