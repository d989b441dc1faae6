/*
 * Compares the current minute with a node's dial times and pending retry to choose the step for a
 * frame; RecordGsmDialFailure must follow each failed scheduled dial, or the series would never
 * end.
 */
#include "server/dialup/GsmSchedule.h"

GsmDialPlan PlanGsmDial(GsmDialState& s, const GsmDialTimes& times, int now, int day, bool isPoll)
{
    if (now == 0) return {GsmDialStep::FailAtOnce, -1};

    const bool validDay = day >= 1 && day <= GSM_DAYS;
    for (int slot = 0; slot < GSM_SLOTS; ++slot) {
        if (slot == s.lastSlot) continue;
        const std::int32_t dialTime = validDay ? times[static_cast<std::size_t>(GsmDialTimeIndex(day, slot))] : 0;
        if (dialTime == now) {
            if (now == s.retryTime) return {GsmDialStep::Dial, slot};
            if (s.retrySlot != slot) {
                s.retrySlot = slot;
                s.retryCount = 0;
                return {GsmDialStep::Dial, slot};
            }
            if (s.retryCount < GSM_RETRY_LIMIT) return {GsmDialStep::Dial, slot};
            return {GsmDialStep::SeriesSpent, slot};
        }
        if (s.retryTime == now) return {GsmDialStep::Dial, slot};
    }

    // Nothing is due at this minute. Forgetting lastSlot lets the same slot dial again when its
    // time returns, and forgetting retrySlot makes that a new series counted from 0.
    s.retrySlot = -1;
    s.lastSlot = -1;
    return {isPoll ? GsmDialStep::HoldPoll : GsmDialStep::DialAtOnce, -1};
}

GsmRetryNotice RecordGsmDialFailure(GsmDialState& s, int now)
{
    ++s.retryCount;
    if (s.retryCount < GSM_RETRY_LIMIT) {
        s.retryTime = now + GSM_RETRY_DELAY_MINUTES;
        return GsmRetryNotice::Retry;
    }
    s.retryTime = 0;
    return GsmRetryNotice::Abort;
}
