#pragma once
// CDutyTypeSel: the logic of dialog 1365, the attendance and system settings: how attendance
// is recorded, users per attendance file, the day-change minute, the clock check and its two
// sync minutes, the backup copy of the message files and the program started with the server.
// A radio group without a choice (a stored method of 2, 12000 users) keeps the stored value.
// The backup folder and the program are fields the two buttons set (and write at once); the
// buttons show them as captions and nothing is read back from a caption.

#include "server/settings/SettingsStrings.h"
#include "platform/Profile.h"
#include "server/app/AppEngine.h"
#include "server/dialogs/DialogLogic.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr std::array<int, 4> DUTY_USERS_RADIOS = {1434, 1435, 1436, 1437};
inline constexpr std::array<std::int32_t, 4> DUTY_USERS_VALUES = {5000, 10000, 15000, 20000};
inline constexpr std::string_view DUTY_BACKUP_FOLDER_TITLE = "Select Second Message Directory";
// The program chooser lists every file.
inline constexpr std::string_view DUTY_PROGRAM_FILTER = "(*)";

class CDutyTypeSel final : public DialogLogic {
public:
    struct Values {
        std::int32_t dutyMethod = 0;
        std::int32_t dutyUsers = 5000;
        std::int32_t dayStart = 239;   // minutes after midnight
        bool clockCheck = false;
        std::int32_t sync1 = 0;
        std::int32_t sync2 = 0;
        bool backup = false;
        std::string backupFolder;
        bool callProcess = false;
        std::string childProcess;
        std::string childParameters;
    };

    // `engine` gets the backup values of button 1447; `profile` the buttons' writes.
    CDutyTypeSel(RequestLink& link, DialogHost& host, AppEngine& engine, platform::Profile& profile, Values values)
        : DialogLogic(link, host), engine_(engine), profile_(profile), v_(std::move(values)) {}
    int DialogId() const override { return IDD_DUTY_TYPE_SEL; }

    void OnInitDialog();
    // Button 1447: the folder browser; a chosen folder (with "/") is written at once.
    void OnBackupFolder();
    // Button 1449: the file chooser; the chosen program's absolute name is written at once.
    void OnChildProgram();
    // The controls into the values.
    void OnOK();

    const Values& Result() const { return v_; }

private:
    AppEngine& engine_;
    platform::Profile& profile_;
    Values v_;
};

// The values now: the block's attendance words, the engine's clock state, the profile.
CDutyTypeSel::Values DutySettingsNow(AppEngine& engine, const platform::Profile& profile);
// An OK's values: the profile's keys in one write, then the block's words (each written whole)
// and the engine's copies. False, with nothing changed, when the profile could not be written.
bool ApplyDutySettings(const CDutyTypeSel::Values& v, AppEngine& engine, platform::Profile& profile);
// ID_ATTENDANCE_METHOD: fills, runs and applies dialog 1365.
void OnAttendanceMethod(AppEngine& engine, platform::Profile& profile, RequestLink& link, DialogHost& host);
