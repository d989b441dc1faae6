#pragma once
// CEdit624Alarm: the logic of dialog 1367, a reader's timed-output schedule: seven days of
// twelve slots (trigger time picker 1400 + i, duration edit 1095 + i, i = 1..12), the day
// chosen in combo 1255. It reads the seven days when it opens and writes them all on OK;
// changes on several days stay while the day is switched.
//
// What the reader never gave is never written: a day whose read failed is shown empty with its
// slots disabled and skipped by OK. A trigger time of 1440 or more (shown 23:59) and a
// duration above 250 read from the reader go back as read unless edited; a typed duration
// above 250 is stored as 0. A failed write leaves the blocks as they were, so OK sends the
// same blocks again.

#include "server/tools/fingerprint/FingerprintStrings.h"
#include "server/engine/ShareBlock.h"
#include "server/dialogs/AlarmDayBlock.h"
#include "server/dialogs/DialogLogic.h"
#include "server/dialogs/ToolRequest.h"

#include <array>
#include <cstdint>
#include <string>

inline constexpr std::size_t ALARM_DAY_REPLY_LAST = 51;

class CEdit624Alarm final : public DialogLogic {
public:
    CEdit624Alarm(RequestLink& link, DialogHost& host, ShareBlock& share) : DialogLogic(link, host), share_(share) {}
    int DialogId() const override { return IDD_EDIT_624_ALARM; }

    void SetNode(std::uint8_t node) { node_ = node; }
    std::uint8_t Node() const { return node_; }

    // The requests part of the opening: the seven days read. OnInitDialog fills the combo
    // and shows the current day.
    void ReadDays();
    void OnInitDialog();
    void ShowDay();
    void CollectDay();
    void OnDayChosen();
    // Writes the days; true when all that were read are written (the dialog closes).
    bool OnOK();

    int CurrentDay() const { return currentDay_; }
    const AlarmDayBlock& Day(int d) const { return days_[static_cast<std::size_t>(d)]; }
    bool DayRead(int d) const { return read_[static_cast<std::size_t>(d)]; }

private:
    ToolRequester Requester() const;

    ShareBlock& share_;
    std::uint8_t node_ = 1;
    int currentDay_ = 0;
    std::array<AlarmDayBlock, ALARM_DAYS> days_{};
    std::array<bool, ALARM_DAYS> read_{};
    // What ShowDay put into the controls, to tell an edit from a value left alone.
    std::array<int, ALARM_SLOTS> shownTime_{};
    std::array<std::string, ALARM_SLOTS> shownDuration_{};
};
