#pragma once
// When a GSM node is dialled: the node's six dial times per weekday and the retry series of
// a failed dial. Times are minutes of the day (hour * 60 + minute); 0 is no dial time, so a
// dial time of 00:00 never dials. Pure functions of the channel's schedule state; the link
// thread calls them through the GSM road.
//
// A series allows three failed dials in all: after a failure the node is dialled again on its
// next frame while the dial minute lasts, and otherwise five minutes after the last failure;
// each dial time starts a new series. The slot of the last successful dial is not dialled
// again while its minute lasts.

#include <array>
#include <cstdint>

inline constexpr int GSM_SLOTS = 6;   // dial times per day
inline constexpr int GSM_DAYS = 7;    // 1 = Sunday .. 7 = Saturday
inline constexpr int GSM_DIAL_TIMES = GSM_SLOTS * GSM_DAYS;
// Failed dials in one series before it is given up.
inline constexpr int GSM_RETRY_LIMIT = 3;
// Minutes after a failed dial at which it is repeated.
inline constexpr int GSM_RETRY_DELAY_MINUTES = 5;

using GsmDialTimes = std::array<std::int32_t, GSM_DIAL_TIMES>;

// The index of (day 1..7, slot 0..5) in GsmDialTimes.
constexpr int GsmDialTimeIndex(int day, int slot)
{
    return (day - 1) * GSM_SLOTS + slot;
}

// The retry series and the last successful slot of one channel. It survives calls: a
// success clears only the retry time; a frame outside every dial minute and retry clears
// the retry slot and the last slot.
struct GsmDialState {
    std::int32_t retrySlot = -1;   // slot 0..5 of the current series, -1 none
    std::int32_t retryTime = 0;    // minute at which a failed dial is repeated, 0 none
    std::int32_t retryCount = 0;   // failed dials of the current series
    std::int32_t lastSlot = -1;    // slot of the last successful dial, -1 none
};

enum class GsmDialStep {
    FailAtOnce,    // 00:00: the frame fails, nothing is dialled
    SeriesSpent,   // this dial minute's series has failed three times: the frame fails
    Dial,          // dial (dial time or retry); a failure counts in the series
    HoldPoll,      // no dial time or retry due, and the frame is a poll: not sent
    DialAtOnce,    // no dial time or retry due, another command: dial, no retry bookkeeping
};

struct GsmDialPlan {
    GsmDialStep step = GsmDialStep::FailAtOnce;
    int slot = -1;   // Dial: the slot at which the search stopped
};

// Decides what a frame for an idle GSM channel does at minute `now` of weekday `day`, and
// updates the series (a new dial time starts one; nothing due clears retry and last slot).
// A weekday outside 1..7 has no dial times.
GsmDialPlan PlanGsmDial(GsmDialState& state, const GsmDialTimes& times, int now, int day, bool isPoll);

enum class GsmRetryNotice {
    Retry,   // a retry follows in GSM_RETRY_DELAY_MINUTES
    Abort,   // the series has had GSM_RETRY_LIMIT failures: no retry follows
};

// Counts a failed dial of step Dial at minute `now` (taken after the dial) and sets the retry.
GsmRetryNotice RecordGsmDialFailure(GsmDialState& state, int now);
