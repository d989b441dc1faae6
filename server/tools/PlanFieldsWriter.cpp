#include "server/tools/PlanFieldsWriter.h"

PlanWrite WritePlanFields(AppEngine& engine, const std::function<void(ShareBlock&)>& write,
                          std::chrono::milliseconds wait)
{
    ShareBlock* share = engine.Share();
    if (!share) return PlanWrite::NoBlock;
    const bool quiet = engine.PauseLinkThread(wait);
    if (quiet) write(*share);
    engine.ResumeLinkThread();
    return quiet ? PlanWrite::Written : PlanWrite::NotPaused;
}
