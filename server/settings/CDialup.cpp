/*
 * Runs the dial-up window: it picks a destination file, a phone number and a network plan, loads
 * the plan and places a call that a timer then follows. OnInitDialog has to run first, since it
 * fills destFile_, planFile_, phone_ and record_, on which the other handlers build. OnOK stores
 * the choices and starts the call, OnTimer watches its state, and a connection or OnCancel tells
 * the main window. File names are kept as the profile or the record gives them, possibly relative,
 * and go through Resolve when a file is touched.
 */
#include "server/settings/CDialup.h"

#include "server/app/AppProfile.h"
#include "server/dialup/DialString.h"
#include "server/dialup/MyTapi.h"
#include "server/settings/PlanFileCommands.h"
#include "server/dialogs/PlanFieldsWriter.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <system_error>

namespace fs = std::filesystem;

namespace {

std::string Upper(std::string_view s)
{
    std::string up(s);
    // The lambda takes unsigned char because std::toupper is undefined for the negative values a
    // plain char can hold.
    std::transform(up.begin(), up.end(), up.begin(), [](unsigned char c) { return std::toupper(c); });
    return up;
}

// The entry whose name, in any case, is the file-name part of `file`; -1 when none.
int EntryOfFile(const std::vector<std::string>& items, const std::string& file)
{
    const std::string name = Upper(fs::path(file).filename().string());
    for (std::size_t i = 0; i < items.size(); ++i)
        if (Upper(items[i]) == name) return static_cast<int>(i);
    return -1;
}

// The first entry equal to text; unlike in EntryOfFile, case counts. -1 when none.
int EntryExactly(const std::vector<std::string>& items, const std::string& text)
{
    const auto it = std::find(items.begin(), items.end(), text);
    return it == items.end() ? -1 : static_cast<int>(it - items.begin());
}

// An empty value is replaced by the fallback, which is also written back, so the key is filled
// from then on.
std::string ProfileText(platform::Profile& profile, std::string_view key, std::string_view fallback)
{
    std::string v = profile.GetString(SEC_COMM, key);
    if (v.empty()) {
        v = std::string(fallback);
        profile.WriteString(SEC_COMM, key, v);
    }
    return v;
}

} // namespace

// Returns bare file names, sorted, whose extension matches in any case; the extension includes its
// dot. Errors go to ec instead of being thrown, so a folder that cannot be opened gives an empty
// list.
std::vector<std::string> ListFilesByExtension(const fs::path& folder, std::string_view extension)
{
    std::vector<std::string> names;
    const std::string want = Upper(extension);
    std::error_code ec;
    for (fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec), end; !ec && it != end; it.increment(ec)) {
        // An entry whose type cannot be read is passed over; the increment that follows sets ec
        // anew, so the listing goes on.
        if (!it->is_regular_file(ec)) continue;
        const fs::path name = it->path().filename();
        if (Upper(name.extension().string()) == want) names.push_back(name.string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Drops the folder and the last extension: "x/site.v2.dat" gives "site.v2". A leading dot is no
// extension, so ".dat" stays whole, and "x/" gives an empty stem, which the caller ignores.
std::string TypedDestinationStem(std::string_view typed)
{
    const auto slash = typed.find_last_of("/\\");
    std::string_view name = slash == std::string_view::npos ? typed : typed.substr(slash + 1);
    const auto dot = name.rfind('.');
    if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
    return std::string(name);
}

CDialup::CDialup(RequestLink& link, DialogHost& host, const AppStrings& strings, AppEngine& engine, DialupCall& call,
                 TapiNotifySink* mainWindow, platform::Profile& profile)
    : DialogLogic(link, host), strings_(strings), engine_(engine), call_(call), mainWindow_(mainWindow),
      profile_(profile), dataFolder_(profile.GetString(SEC_FILES, KEY_PATH))
{
}

// An absolute name is used as it is; any other is taken below the data folder, which was read from
// the profile once, at construction.
fs::path CDialup::Resolve(const std::string& name) const
{
    const fs::path p(name);
    return p.is_absolute() ? p : dataFolder_ / p;
}

// Swaps the file name and keeps the folder: like "lists/a.x" and name "b.x" give b.x in lists;
// like "a.x" gives plain "b.x". The result stays relative when like is, as the profile and the
// record store it.
std::string CDialup::InFolderOf(const std::string& like, const std::string& name)
{
    const fs::path folder = fs::path(like).parent_path();
    return folder.empty() ? name : (folder / name).string();
}

void CDialup::Status(int stringId, std::vector<std::string> args)
{
    controls_.SetLabel(IDC_DIAL_STATUS, FormatMessage(strings_.Get(stringId), args));
}

// OnTimer comes here on each tick that finds the call connected, and OnCancel comes here as well;
// donePosted_ lets a single message out.
void CDialup::PostDone()
{
    if (donePosted_) return;
    donePosted_ = true;
    if (mainWindow_) mainWindow_->Post(UM_DIALUP_DONE, DIALUP_DONE_WPARAM, 0);
}

// The current plan and number go in as defaults and are then replaced by what the record holds.
// After a failure record_ is built from them instead, so OnOK still has a matching record to
// compare with.
void CDialup::ReadDestination()
{
    const std::optional<DialupDestination> read = ReadDestinationFile(Resolve(destFile_), planFile_, phone_);
    if (!read) {
        // The window goes on with what it has; the operator learns which file failed.
        Host().ShowMessage(IDS_DIAL_DESTINATION_FILE, {Resolve(destFile_).string()});
        record_ = DialupDestination::Make(planFile_, phone_);
        return;
    }
    record_ = *read;
    planFile_ = record_.PlanFile();
    phone_ = record_.PhoneNumber();
}

void CDialup::OnInitDialog()
{
    calling_ = false;
    phone_ = ProfileText(profile_, KEY_PHONE_NUM, DIAL_DEFAULT_PHONE);
    destFile_ = ProfileText(profile_, KEY_DESTINATION, DIAL_DEFAULT_DESTINATION);
    planFile_ = ProfileText(profile_, KEY_LAN_CONFIG, DIAL_DEFAULT_PLAN);
    ReadDestination();
    controls_.SetText(IDC_DIAL_PHONE, phone_);
    controls_.SetLabel(IDC_DIAL_STATUS, "");

    // Only now is planFile_ final, since ReadDestination may have replaced the profile's value.
    // Its folder and extension decide which plans are listed.
    const fs::path plan(planFile_);
    const auto plans = ListFilesByExtension(Resolve(plan.parent_path().string()), plan.extension().string());
    controls_.SetItems(IDC_DIAL_PLAN, plans);
    controls_.SetValue(IDC_DIAL_PLAN, EntryOfFile(plans, planFile_));

    const fs::path dest(destFile_);
    const auto dests = ListFilesByExtension(Resolve(dest.parent_path().string()), dest.extension().string());
    destIndex_ = EntryOfFile(dests, destFile_);
    controls_.SetItems(IDC_DIAL_DESTINATION, dests);
    controls_.SetValue(IDC_DIAL_DESTINATION, destIndex_);
    controls_.SetText(IDC_DIAL_DESTINATION, destIndex_ >= 0 ? dests[static_cast<std::size_t>(destIndex_)] : "");
}

// Takes the lowest free number, with the extension of the current destination: with 00001 and
// 00002 listed and 00003 only on disk, the new file is 00004. It starts as a copy of record_.
void CDialup::OnAddDestination()
{
    std::vector<std::string> items = controls_.Items(IDC_DIAL_DESTINATION);
    const std::string extension = fs::path(destFile_).extension().string();
    // Numbers taken in the list or on disk are passed over: no file is ever truncated here.
    for (int n = 1; n <= 99999; ++n) {
        char candidate[32];
        std::snprintf(candidate, sizeof candidate, "%05d", n);
        const std::string name = candidate + extension;
        if (EntryExactly(items, name) >= 0) continue;
        const std::string file = InFolderOf(destFile_, name);
        if (!CreateDestinationFile(Resolve(file), record_)) {
            std::error_code ec;
            // An existing file means just that the number is taken. Another failure would most
            // likely repeat for each number, so it is reported and ends the search.
            if (fs::exists(Resolve(file), ec)) continue;
            Host().ShowMessage(IDS_DIAL_DESTINATION_FILE, {Resolve(file).string()});
            return;
        }
        destFile_ = file;
        items.push_back(name);
        destIndex_ = static_cast<int>(items.size()) - 1;
        controls_.SetItems(IDC_DIAL_DESTINATION, items);
        controls_.SetValue(IDC_DIAL_DESTINATION, destIndex_);
        controls_.SetText(IDC_DIAL_DESTINATION, name);
        return;
    }
}

// Tries in turn the list selection, the typed text as an entry, its stem with
// DESTINATION_EXTENSION, and last a rename of the entry at destIndex_. Without a current entry the
// new name is appended and no file is removed.
void CDialup::OnSelectDestination()
{
    std::vector<std::string> items = controls_.Items(IDC_DIAL_DESTINATION);
    int selected = controls_.Value(IDC_DIAL_DESTINATION);
    if (selected < 0 || selected >= static_cast<int>(items.size())) {
        // A typed name: one that names an entry selects it; another renames the current one.
        const std::string typed = controls_.Text(IDC_DIAL_DESTINATION);
        selected = EntryExactly(items, typed);
        if (selected < 0) {
            const std::string stem = TypedDestinationStem(typed);
            if (stem.empty()) return;
            const std::string name = stem + std::string(DESTINATION_EXTENSION);
            selected = EntryExactly(items, name);
            if (selected < 0) {
                const std::string file = InFolderOf(destFile_, name);
                // The new file first, so that nothing is lost when it cannot be written.
                const std::optional<DialupDestination> made = ReadDestinationFile(Resolve(file), planFile_, phone_);
                if (!made) {
                    Host().ShowMessage(IDS_DIAL_DESTINATION_FILE, {Resolve(file).string()});
                    return;
                }
                if (destIndex_ >= 0 && destIndex_ < static_cast<int>(items.size())) {
                    std::error_code ec;
                    fs::remove(Resolve(InFolderOf(destFile_, items[static_cast<std::size_t>(destIndex_)])), ec);
                    items[static_cast<std::size_t>(destIndex_)] = name;
                    selected = destIndex_;
                } else {
                    items.push_back(name);
                    selected = static_cast<int>(items.size()) - 1;
                }
                controls_.SetItems(IDC_DIAL_DESTINATION, items);
            }
        }
    }
    // Set only here, because the rename above still needs the index of the former entry.
    destIndex_ = selected;
    const std::string& text = items[static_cast<std::size_t>(selected)];
    controls_.SetValue(IDC_DIAL_DESTINATION, selected);
    controls_.SetText(IDC_DIAL_DESTINATION, text);
    // Has to come before ReadDestination, which opens the file destFile_ names.
    destFile_ = InFolderOf(destFile_, text);

    const std::vector<std::string>& plans = controls_.Items(IDC_DIAL_PLAN);
    if (text.size() > 2) {
        ReadDestination();
        controls_.SetText(IDC_DIAL_PHONE, phone_);
        controls_.SetValue(IDC_DIAL_PLAN, EntryExactly(plans, fs::path(planFile_).filename().string()));
    } else {
        destIndex_ = 0;
        controls_.SetValue(IDC_DIAL_DESTINATION, 0);
        controls_.SetValue(IDC_DIAL_PLAN, plans.empty() ? -1 : 0);
    }
}

// Works in the order check, store, load, dial. A refused number or plan ends it, while a
// destination file that cannot be written is reported and the call still goes out. The profile
// keeps the new choices even when the plan then fails to load.
void CDialup::OnOK()
{
    const std::vector<std::string>& dests = controls_.Items(IDC_DIAL_DESTINATION);
    const int destIndex = controls_.Value(IDC_DIAL_DESTINATION);
    if (destIndex < 0 || destIndex >= static_cast<int>(dests.size())) {
        OnSelectDestination();   // the call is made by the next Connect
        return;
    }

    // Checked before anything is written or loaded: the modem line would refuse the number
    // or silently place no call.
    std::string phone = controls_.Text(IDC_DIAL_PHONE).substr(0, DIAL_PHONE_EDIT_MAX);
    if (phone.size() < TAPI_NUMBER_MIN || !IsSafePhoneNumber(phone)) {
        Host().ShowMessage(IDS_DIAL_NUMBER_REFUSED, {phone});
        return;
    }
    const std::vector<std::string>& plans = controls_.Items(IDC_DIAL_PLAN);
    const int planIndex = controls_.Value(IDC_DIAL_PLAN);
    if (planIndex < 0 || planIndex >= static_cast<int>(plans.size())) {
        Host().ShowMessage(IDS_DIAL_PLAN_NOT_FOUND);
        return;
    }
    const std::string plan = InFolderOf(planFile_, plans[static_cast<std::size_t>(planIndex)]);
    if (plan.size() >= DESTINATION_PLAN_FIELD) {   // the record could not hold it
        Host().ShowMessage(IDS_DIAL_PLAN_NOT_FOUND);
        return;
    }

    // The number and plan are compared with record_, not with the profile. The destination file is
    // rewritten only when one of them or the chosen file differs.
    bool changed = false;
    platform::Profile::Batch keys(profile_);   // the three keys in one write
    if (phone != record_.PhoneNumber()) {
        changed = true;
        record_.SetPhoneNumber(phone);
        keys.WriteString(SEC_COMM, KEY_PHONE_NUM, phone);
    }
    phone_ = std::move(phone);
    if (plan != record_.PlanFile()) {
        changed = true;
        record_.SetPlanFile(plan);
        keys.WriteString(SEC_COMM, KEY_LAN_CONFIG, plan);
    }
    planFile_ = plan;
    destIndex_ = destIndex;
    const std::string dest = InFolderOf(destFile_, dests[static_cast<std::size_t>(destIndex)]);
    // True when the list selection moved without OnSelectDestination having run; the number and
    // plan shown then go into the newly chosen file.
    if (dest != destFile_) {
        changed = true;
        destFile_ = dest;
    }
    keys.WriteString(SEC_COMM, KEY_DESTINATION, destFile_);
    keys.Commit();
    if (changed && !WriteDestinationFile(Resolve(destFile_), record_))
        Host().ShowMessage(IDS_DIAL_DESTINATION_FILE, {Resolve(destFile_).string()});

    // Nothing is dialled unless the plan was loaded.
    switch (LoadNetworkPlanFile(engine_, Resolve(planFile_), &Host())) {
    case PlanLoad::Loaded: break;
    case PlanLoad::FileRefused: Host().ShowMessage(IDS_DIAL_PLAN_NOT_FOUND); return;
    case PlanLoad::NotPaused:
    case PlanLoad::NoBlock: Host().ShowMessage(IDS_PLAN_NOT_PAUSED); return;
    }

    Status(IDS_DIAL_LOADING);
    dialFailed_ = false;
    failureHold_ = 0;
    const std::int32_t code = call_.MakeCall(phone_, mainWindow_);
    if (code != 0) {
        char hex[16];
        // The cast shows a negative code as its bit pattern: -1 becomes FFFFFFFF.
        std::snprintf(hex, sizeof hex, "%08X", static_cast<unsigned>(code));
        Status(IDS_DIAL_ERROR, {hex});
        Host().Beep();
        dialFailed_ = true;
        failureHold_ = DIAL_FAILURE_HOLD_TICKS;
    }
    // Set after a failed start too, so that OnTimer ends the attempt. With a hold of 3, three
    // ticks leave the error text up and the fourth shows the failure and hangs up.
    calling_ = true;
}

// Follows the call tick by tick. Connected is tested before the give-up conditions, so a call that
// connects on the last permitted tick still counts, and ticks_ stands still while the connection
// lasts.
void CDialup::OnTimer()
{
    if (!calling_) {
        ticks_ = 0;
        return;
    }
    if (failureHold_ > 0) {
        --failureHold_;
        return;
    }
    if (call_.StateText() == "Proceeding") Status(IDS_DIAL_PROCEEDING);
    if (call_.Connected()) {
        Status(IDS_DIAL_CONNECTED);
        PostDone();
        return;
    }
    // Ticks of the failure hold are not counted, as they returned above.
    ++ticks_;
    if (dialFailed_ || call_.ResultWord() < 0 || ticks_ >= DIAL_TICK_LIMIT) {
        Status(IDS_DIAL_FAILED);
        call_.HangUp();
    }
}

// Clearing calling_ makes later ticks do nothing but reset ticks_. The line is hung up before the
// main window is told; after a connection it was told already and gets no second message.
void CDialup::OnCancel()
{
    calling_ = false;
    call_.HangUp();
    PostDone();
}
