#include "server/settings/CDutyTypeSel.h"

#include "server/app/AppProfile.h"
#include "server/engine/ShareBlock.h"
#include "server/dialogs/ToolStrings.h"

#include <algorithm>
#include <atomic>
#include <filesystem>

namespace {

constexpr std::int32_t kMinutesPerDay = 24 * 60;

// Forces a minute of the day into 0 to 1439: 1440 becomes 1439 and -5 becomes 0. It is used both
// on the way to the controls and on the way back.
std::int32_t Minute(std::int32_t m)
{
    return std::clamp(m, 0, kMinutesPerDay - 1);
}

} // namespace

void CDutyTypeSel::OnInitDialog()
{
    controls_.SetChecked(IDC_DUTY_METHOD_FIRST_LAST, v_.dutyMethod == 0);
    controls_.SetChecked(IDC_DUTY_METHOD_KEY, v_.dutyMethod == 1);
    for (std::size_t i = 0; i < DUTY_USERS_RADIOS.size(); ++i)
        controls_.SetChecked(DUTY_USERS_RADIOS[i], v_.dutyUsers == DUTY_USERS_VALUES[i]);
    // Follows the loop, so a stored 20000 still gets its check mark although the operator cannot
    // pick it. OnOK then leaves dutyUsers at 20000 whether or not the radio reads as checked.
    controls_.Disable(DUTY_USERS_RADIOS[3]);
    // Unlike the radio groups, an out-of-range minute does not survive an OK: a stored 1500 is
    // shown as 1439, and OnOK reads that back.
    controls_.SetValue(IDC_DUTY_DAY_CHANGE, Minute(v_.dayStart));
    controls_.SetChecked(IDC_DUTY_CLOCK_CHECK, v_.clockCheck);
    controls_.SetValue(IDC_DUTY_SYNC1, Minute(v_.sync1));
    controls_.SetValue(IDC_DUTY_SYNC2, Minute(v_.sync2));
    controls_.SetChecked(IDC_DUTY_BACKUP_CHECK, v_.backup);
    controls_.SetChecked(IDC_DUTY_CALL_PROCESS, v_.callProcess);
    controls_.SetText(IDC_DUTY_CHILD_PARAMETERS, v_.childParameters);
}

void CDutyTypeSel::OnBackupFolder()
{
    std::string folder = Host().FolderName(DUTY_BACKUP_FOLDER_TITLE, profile_.GetString(SEC_FILES, KEY_BACKUP_PATH));
    if (folder.empty()) return;
    // Makes the folder end in exactly the separator a file name can be appended to: "/data/copy"
    // becomes "/data/copy/", while "/" stays as it is.
    if (folder.back() != '/') folder += '/';
    // The value is kept here as well as in the profile, because ApplyDutySettings later writes
    // backupFolder again and would otherwise put the old folder back.
    v_.backupFolder = folder;
    profile_.WriteString(SEC_FILES, KEY_BACKUP_PATH, folder);
    // The on/off state comes from the profile, not from the check box: a tick changed in the open
    // dialog must not take effect before OK, while the new folder does so now.
    engine_.SetEventBackup(profile_.GetInt(SEC_FILES, KEY_CHECK_BACKUP, DEFAULT_CHECK_BACKUP) != 0, folder);
}

void CDutyTypeSel::OnChildProgram()
{
    const std::string chosen = Host().OpenFileName(DUTY_PROGRAM_FILTER);
    if (chosen.empty()) return;
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(chosen, ec);
    // The name is tidied as text only, so "/opt/a/../b" becomes "/opt/b" without looking at links
    // on disk. If no absolute name can be formed, the chosen one is kept as it came.
    v_.childProcess = ec ? chosen : full.lexically_normal().string();
    profile_.WriteString(SEC_SETTINGS, KEY_CHILD_PROCESS, v_.childProcess);
}

void CDutyTypeSel::OnOK()
{
    if (controls_.Checked(IDC_DUTY_METHOD_FIRST_LAST)) v_.dutyMethod = 0;
    if (controls_.Checked(IDC_DUTY_METHOD_KEY)) v_.dutyMethod = 1;
    for (std::size_t i = 0; i < DUTY_USERS_RADIOS.size(); ++i)
        if (controls_.Checked(DUTY_USERS_RADIOS[i])) v_.dutyUsers = DUTY_USERS_VALUES[i];
    v_.dayStart = Minute(controls_.Value(IDC_DUTY_DAY_CHANGE));
    v_.clockCheck = controls_.Checked(IDC_DUTY_CLOCK_CHECK);
    v_.sync1 = Minute(controls_.Value(IDC_DUTY_SYNC1));
    v_.sync2 = Minute(controls_.Value(IDC_DUTY_SYNC2));
    v_.backup = controls_.Checked(IDC_DUTY_BACKUP_CHECK);
    v_.callProcess = controls_.Checked(IDC_DUTY_CALL_PROCESS);
    v_.childParameters = controls_.Text(IDC_DUTY_CHILD_PARAMETERS);
}

CDutyTypeSel::Values DutySettingsNow(AppEngine& engine, const platform::Profile& profile)
{
    CDutyTypeSel::Values v;
    if (ShareBlock* share = engine.Share()) {
        v.dutyMethod = ShareLoad(share->dutyMethod);
        v.dutyUsers = ShareLoad(share->dutyUsers);
        v.dayStart = ShareLoad(share->dayStart);
    }
    const LinkClockState& clock = engine.ClockState();
    v.clockCheck = clock.clockCheck.load();
    v.sync1 = clock.syncMinute1.load();
    v.sync2 = clock.syncMinute2.load();
    v.backup = profile.GetInt(SEC_FILES, KEY_CHECK_BACKUP, DEFAULT_CHECK_BACKUP) != 0;
    v.backupFolder = profile.GetString(SEC_FILES, KEY_BACKUP_PATH);
    v.callProcess = profile.GetInt(SEC_SETTINGS, KEY_CALL_PROCESS, DEFAULT_CALL_PROCESS) != 0;
    v.childProcess = profile.GetString(SEC_SETTINGS, KEY_CHILD_PROCESS);
    v.childParameters = profile.GetString(SEC_SETTINGS, KEY_CHILD_PROCESS_CMD);
    return v;
}

bool ApplyDutySettings(const CDutyTypeSel::Values& v, AppEngine& engine, platform::Profile& profile)
{
    platform::Profile::Batch batch(profile);
    batch.WriteInt(SEC_SETTINGS, KEY_TIME_CHECK, v.clockCheck ? 1 : 0);
    batch.WriteInt(SEC_SETTINGS, KEY_UPDATE_RTC1, v.sync1);
    batch.WriteInt(SEC_SETTINGS, KEY_UPDATE_RTC2, v.sync2);
    batch.WriteInt(SEC_FILES, KEY_CHECK_BACKUP, v.backup ? 1 : 0);
    batch.WriteString(SEC_FILES, KEY_BACKUP_PATH, v.backupFolder);
    batch.WriteInt(SEC_SETTINGS, KEY_CALL_PROCESS, v.callProcess ? 1 : 0);
    batch.WriteString(SEC_SETTINGS, KEY_CHILD_PROCESS, v.childProcess);
    batch.WriteString(SEC_SETTINGS, KEY_CHILD_PROCESS_CMD, v.childParameters);
    if (!batch.Commit()) return false;

    // The block's words right after the profile, each a whole store into the mapped file. A kill
    // between the two leaves the new keys and the old words: each half whole, and neither
    // depends on the other.
    if (ShareBlock* share = engine.Share()) {
        ShareStore(share->dutyMethod, v.dutyMethod);
        ShareStore(share->dutyUsers, v.dutyUsers);
        ShareStore(share->dayStart, v.dayStart);
    }
    LinkClockState& clock = engine.ClockState();
    clock.clockCheck.store(v.clockCheck);
    clock.syncMinute1.store(v.sync1);
    clock.syncMinute2.store(v.sync2);
    engine.SetEventBackup(v.backup, v.backupFolder);
    return true;
}

void OnAttendanceMethod(AppEngine& engine, platform::Profile& profile, RequestLink& link, DialogHost& host)
{
    CDutyTypeSel dialog(link, host, engine, profile, DutySettingsNow(engine, profile));
    dialog.OnInitDialog();
    if (!host.RunDialog(dialog)) return;
    if (!ApplyDutySettings(dialog.Result(), engine, profile))
        host.ShowMessage(IDS_CANNOT_WRITE_FILE, {profile.Path().string()});
}
