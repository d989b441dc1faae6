#include "server/tools/fingerprint/CEdit624Alarm.h"

#include "protocol/CommandCodes.h"
#include "server/dialogs/ToolStrings.h"

#include <cstdio>

namespace {

constexpr int MINUTES_PER_DAY = 1440;
constexpr std::uint8_t ALARM_BLOCK_ONE = 1;

} // namespace

ToolRequester CEdit624Alarm::Requester() const
{
    return ToolRequester::ForShare(Link(), share_);
}

void CEdit624Alarm::ReadDays()
{
    const ToolRequester req = Requester();
    for (std::size_t d = 0; d < ALARM_DAYS; ++d) {
        const std::uint8_t data[] = {static_cast<std::uint8_t>(d), ALARM_BLOCK_ONE};
        const ToolReply r = req.Send(node_, CMD_READ_ALARM_DAY, data);
        if (!r.Good(RSP_DATA, ALARM_DAY_REPLY_LAST)) {
            Host().ShowMessage(IDS_COMM_ERROR);
            days_[d] = {};
            read_[d] = false;
            continue;
        }
        std::array<std::uint8_t, ALARM_DAY_BLOCK_SIZE> wire{};
        for (std::size_t i = 0; i < wire.size(); ++i) wire[i] = r.At(4 + i);
        days_[d] = AlarmDayBlock::FromWire(wire);
        read_[d] = true;
    }
}

void CEdit624Alarm::OnInitDialog()
{
    std::vector<std::string> names(AlarmDayNames.begin(), AlarmDayNames.end());
    controls_.SetItems(IDC_ALARM_DAY, std::move(names));
    currentDay_ = 0;
    controls_.SetValue(IDC_ALARM_DAY, 0);
    ShowDay();
}

void CEdit624Alarm::ShowDay()
{
    const std::size_t d = static_cast<std::size_t>(currentDay_);
    const AlarmDayBlock& b = days_[d];
    for (std::size_t i = 0; i < ALARM_SLOTS; ++i) {
        const int slot = static_cast<int>(i) + 1;
        const int t = b.triggerTime[i] >= MINUTES_PER_DAY ? MINUTES_PER_DAY - 1 : b.triggerTime[i];
        char duration[8];
        std::snprintf(duration, sizeof duration, "%03d", b.duration[i]);
        shownTime_[i] = t;
        shownDuration_[i] = duration;
        controls_.SetValue(IDC_ALARM_TIME0 + slot, t);
        controls_.SetText(IDC_ALARM_DURATION0 + slot, duration);
        controls_.Enable(IDC_ALARM_TIME0 + slot, read_[d]);
        controls_.Enable(IDC_ALARM_DURATION0 + slot, read_[d]);
    }
}

void CEdit624Alarm::CollectDay()
{
    const std::size_t d = static_cast<std::size_t>(currentDay_);
    if (!read_[d]) return;
    AlarmDayBlock& b = days_[d];
    for (std::size_t i = 0; i < ALARM_SLOTS; ++i) {
        const int slot = static_cast<int>(i) + 1;
        const int t = controls_.Value(IDC_ALARM_TIME0 + slot);
        if (t != shownTime_[i] && t >= 0 && t < MINUTES_PER_DAY) b.triggerTime[i] = static_cast<std::uint16_t>(t);
        if (controls_.Text(IDC_ALARM_DURATION0 + slot) != shownDuration_[i]) {
            const auto n = controls_.Number(IDC_ALARM_DURATION0 + slot);
            b.duration[i] = n && *n >= 0 && *n <= ALARM_MAX_DURATION ? static_cast<std::uint8_t>(*n) : 0;
        }
    }
}

void CEdit624Alarm::OnDayChosen()
{
    CollectDay();
    const int chosen = controls_.Value(IDC_ALARM_DAY);
    currentDay_ = chosen >= 0 && chosen < static_cast<int>(ALARM_DAYS) ? chosen : 0;
    ShowDay();
}

bool CEdit624Alarm::OnOK()
{
    CollectDay();
    ShowDay();   // what was collected is what is shown from now on
    const ToolRequester req = Requester();
    for (std::size_t d = 0; d < ALARM_DAYS; ++d) {
        if (!read_[d]) continue;
        std::vector<std::uint8_t> data{static_cast<std::uint8_t>(d), ALARM_BLOCK_ONE};
        const auto wire = days_[d].Wire();
        data.insert(data.end(), wire.begin(), wire.end());
        if (!req.Send(node_, CMD_WRITE_ALARM_DAY, data).Good(RSP_ACK)) {
            Host().ShowMessage(IDS_COMM_ERROR);
            return false;
        }
    }
    return true;
}
