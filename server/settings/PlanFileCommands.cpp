#include "server/settings/PlanFileCommands.h"

#include "server/settings/NetworkPlan.h"
#include "server/settings/SettingsStrings.h"
#include "server/dialogs/PlanFieldsWriter.h"

#include <algorithm>
#include <cctype>

PlanLoad LoadNetworkPlanFile(AppEngine& engine, const std::filesystem::path& path, DialogHost* host)
{
    if (!engine.Share()) return PlanLoad::NoBlock;
    // Read and checked before the pause is asked for, so a refused file does not hold up the link
    // thread.
    const std::optional<NetworkPlan> plan = ReadNetworkPlanFile(path);
    if (!plan) return PlanLoad::FileRefused;
    const PlanWrite w = WritePlanFields(engine, [&](ShareBlock& share) {
        plan->ApplyTo(share);
        // Set in the same callback as the block, so the engine's copy of the form and the block
        // change together.
        engine.SetNetworkFormCopy(plan->networkForm);
    }, PLAN_PAUSE_WAIT, host);
    switch (w) {
    case PlanWrite::Written: return PlanLoad::Loaded;
    case PlanWrite::NotPaused: return PlanLoad::NotPaused;
    case PlanWrite::NoBlock: break;
    }
    return PlanLoad::NoBlock;
}

std::optional<std::filesystem::path> PlanSaveName(const std::filesystem::path& chosen)
{
    // A path ending in a separator has no file name; "plans/" would otherwise become "plans/.lan".
    if (chosen.filename().empty()) return std::nullopt;
    std::string ext = chosen.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (ext == ".lan") return chosen;
    // "site" becomes "site.lan", while "site.v2" has the extension ".v2" and is refused. A bare
    // ".lan" counts as a name without extension and becomes ".lan.lan".
    if (ext.empty()) return std::filesystem::path(chosen.string() + ".lan");
    return std::nullopt;
}

void OnSaveNetworkPlan(AppEngine& engine, DialogHost& host)
{
    const std::string chosen = host.SaveFileName(PLAN_FILE_FILTER, PLAN_FILE_SUGGESTED);
    if (chosen.empty()) return;
    const std::optional<std::filesystem::path> name = PlanSaveName(chosen);
    if (!name) {
        host.ShowMessage(IDS_PLAN_NAME_REFUSED, {chosen});
        return;
    }
    const ShareBlock* share = engine.Share();
    // With no block there is nothing to save, and the command ends without a message.
    if (!share) return;
    // Copied first: the file gets one consistent plan, written whole or not at all.
    const NetworkPlan plan = NetworkPlan::FromShare(*share);
    if (!WriteNetworkPlanFile(*name, plan)) host.ShowMessage(IDS_CANNOT_WRITE_FILE, {name->string()});
}

void OnLoadNetworkPlan(AppEngine& engine, DialogHost& host)
{
    const std::string chosen = host.OpenFileName(PLAN_FILE_FILTER);
    if (chosen.empty()) return;
    switch (LoadNetworkPlanFile(engine, chosen, &host)) {
    case PlanLoad::Loaded:
    case PlanLoad::NoBlock: return;
    case PlanLoad::FileRefused: host.ShowMessage(IDS_PLAN_FILE_REFUSED, {chosen}); return;
    case PlanLoad::NotPaused: host.ShowMessage(IDS_PLAN_NOT_PAUSED); return;
    }
}
