#include "server/dialogs/PlanFieldsWriter.h"

#include "server/dialogs/LinkPause.h"

PlanWrite WritePlanFields(AppEngine& engine, const std::function<void(ShareBlock&)>& write,
                          std::chrono::milliseconds wait, DialogHost* host)
{
    ShareBlock* share = engine.Share();
    if (!share) return PlanWrite::NoBlock;
    const LinkPause pause(engine, wait, host);
    if (!pause.Quiet()) return PlanWrite::NotPaused;
    write(*share);
    return PlanWrite::Written;
}
