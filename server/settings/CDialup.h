#pragma once
// CDialup: the logic of the modeless dial-up window (dialog 1361). The operator picks a
// destination (a ".addr" file: plan file and phone number), its network plan and number;
// Connect loads the plan into the ShareBlock (the checked load, under the link thread's
// acknowledged pause) and places the data call; the 100 ms tick follows the call in the status
// text and posts UM_DIALUP_DONE to the main window once the call is connected; Disconnect
// hangs up and posts it too. The main frame then destroys the window.
//
// Nothing here blocks: a failed dial shows its error and beeps, and the ticks leave that text
// for DIAL_FAILURE_HOLD_TICKS before they report the failure and hang up. No call is placed for
// a number the modem line would refuse or ignore, nor without a plan that loads. Relative file
// names are in the data folder. User-interface thread.

#include "server/settings/SettingsStrings.h"
#include "platform/Profile.h"
#include "server/app/AppEngine.h"
#include "server/app/strings/StringTable.h"
#include "server/dialup/DialupCall.h"
#include "server/dialup/TapiNotifySink.h"
#include "server/settings/DialupDestination.h"
#include "server/dialogs/DialogLogic.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int DIAL_TICK_MS = 100;
inline constexpr int DIAL_TICK_LIMIT = 600;              // 60 s without a connection: failed
inline constexpr int DIAL_FAILURE_HOLD_TICKS = 30;       // a failed dial's text stays 3 s
inline constexpr std::size_t DIAL_PHONE_EDIT_MAX = 79;   // what Connect takes of the edit
inline constexpr std::string_view DIAL_DEFAULT_PHONE = "00000000";
inline constexpr std::string_view DIAL_DEFAULT_DESTINATION = "Default.addr";
inline constexpr std::string_view DIAL_DEFAULT_PLAN = "Default.lan";

// The names of the files in `folder` whose extension is `extension` in any case, sorted.
std::vector<std::string> ListFilesByExtension(const std::filesystem::path& folder, std::string_view extension);
// The file-name part of a typed destination (after the last '/' or '\'), without its extension.
std::string TypedDestinationStem(std::string_view typed);

class CDialup final : public DialogLogic {
public:
    CDialup(RequestLink& link, DialogHost& host, const AppStrings& strings, AppEngine& engine, DialupCall& call,
            TapiNotifySink* mainWindow, platform::Profile& profile);
    int DialogId() const override { return IDD_DIALUP; }

    void OnInitDialog();
    // Button 3: a copy of the current record under the next free "%05d.addr".
    void OnAddDestination();
    // The end of a selection in combo 1374, and Return in its edit field (a typed name).
    void OnSelectDestination();
    // Connect (button 1).
    void OnOK();
    // Disconnect (button 2, Escape, closing the window).
    void OnCancel();
    // Every DIAL_TICK_MS.
    void OnTimer();

    bool Calling() const { return calling_; }
    int Ticks() const { return ticks_; }
    const std::string& DestinationFile() const { return destFile_; }

private:
    std::filesystem::path Resolve(const std::string& name) const;
    // `name` (a listed file name) with the folder part of `like`.
    static std::string InFolderOf(const std::string& like, const std::string& name);
    void ReadDestination();
    void Status(int stringId, std::vector<std::string> args = {});
    void PostDone();

    const AppStrings& strings_;
    AppEngine& engine_;
    DialupCall& call_;
    TapiNotifySink* mainWindow_;
    platform::Profile& profile_;
    std::filesystem::path dataFolder_;

    bool calling_ = false;
    int ticks_ = 0;
    int failureHold_ = 0;    // ticks the failed dial's text still stays
    bool dialFailed_ = false;
    bool donePosted_ = false;
    DialupDestination record_;
    std::string phone_;
    std::string destFile_;
    std::string planFile_;
    int destIndex_ = -1;
};
