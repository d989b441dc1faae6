#include "server/settings/CommSettings.h"

#include "server/app/AppProfile.h"
#include "server/engine/ShareBlock.h"
#include "server/dialogs/LinkPause.h"
#include "server/dialogs/PlanFieldsWriter.h"
#include "server/dialogs/ToolStrings.h"

#include <algorithm>
#include <string>

namespace {

// Nodes 0 to 254 (255 is the relay's own address).
bool AnyNodePolled(AppEngine& engine)
{
    const ShareBlock* share = engine.Share();
    if (!share) return false;
    return std::any_of(share->pollNode, share->pollNode + 255, [](const std::int32_t& p) { return ShareLoad(p) != 0; });
}

} // namespace

CCommSet::Values CommSettingsNow(const AppEngine& engine, const platform::Profile& profile)
{
    CCommSet::Values v;
    v.linkChoice = CommChoiceOfPort(profile.GetString(SEC_COMM, KEY_PORT));
    v.modemName = engine.ModemName();
    v.serverFolder = profile.GetString(SEC_COMM, KEY_SERVER_NAME);
    v.poll = profile.GetInt(SEC_COMM, KEY_POLL, 0) != 0;
    // A negative interval counts as 0, and the division rounds down to a whole slider position.
    v.intervalPosition = std::max(engine.PollInterval(), 0) / COMM_INTERVAL_STEP_MS;
    return v;
}

void ApplyCommSettings(const CCommSet::Values& chosen, AppEngine& engine, platform::Profile& profile, DialogHost& host)
{
    // The OK's keys go to the profile in one write: with the port under the pause (the reopen
    // reads them), without it when the port stays or the pause was not acknowledged.
    platform::Profile::Batch batch(profile);
    auto commit = [&] {
        if (batch.Commit()) return true;
        host.ShowMessage(IDS_CANNOT_WRITE_FILE, {profile.Path().string()});
        return false;
    };
    const bool poll = chosen.poll && AnyNodePolled(engine);
    engine.SetPollOn(poll);
    batch.WriteInt(SEC_COMM, KEY_POLL, poll ? 1 : 0);

    const std::int32_t ms = chosen.intervalPosition * COMM_INTERVAL_STEP_MS;
    if (ms != engine.PollInterval()) {
        const std::int32_t interval = ms == 0 ? COMM_INTERVAL_FLOOR_MS : ms;
        engine.SetPollInterval(interval);
        batch.WriteInt(SEC_COMM, KEY_POLL_TIME, interval);
    }

    std::string port;
    if (chosen.linkChoice == COMM_CHOICE_MODEM) {
        port = chosen.modemName;
    } else if (chosen.linkChoice == COMM_CHOICE_SERVER) {
        port = "SERV";
        batch.WriteString(SEC_COMM, KEY_SERVER_NAME, chosen.serverFolder);
    } else {
        port = "COM" + std::to_string(chosen.linkChoice + 1);
    }
    port = CommPortUpper(port);
    if (port == CommPortUpper(profile.GetString(SEC_COMM, KEY_PORT))) {
        commit();
        return;
    }

    const LinkPause pause(engine, COMM_REOPEN_PAUSE_WAIT, &host);
    if (!pause.Quiet()) {
        commit();
        host.ShowMessage(IDS_PLAN_NOT_PAUSED);
        return;
    }
    batch.WriteString(SEC_COMM, KEY_PORT, port);
    if (!commit()) return;
    engine.CloseLink();
    engine.OpenLink();
}

void OnSerialPortSettings(AppEngine& engine, platform::Profile& profile, RequestLink& link, DialogHost& host)
{
    CCommSet dialog(link, host, profile, CommSettingsNow(engine, profile));
    dialog.OnInitDialog();
    if (!host.RunDialog(dialog)) return;
    ApplyCommSettings(dialog.Result(), engine, profile, host);
}
