#pragma once
// CCommSet: the logic of dialog 1002, the communication settings. It only collects the
// choices: the road to the controllers (nine radios), whether they are polled, the poll
// interval (slider positions 0 to 50 in steps of 100 ms; the position comes from the engine's
// interval and changes only when the operator moves the slider, so 8000 ms stays 8000) and the
// serving server's folder (a field the folder button sets, shown in a read-only edit, written
// to Comm/ServerName at once). OnSerialPortSettings (CommSettings.h) fills and applies it.

#include "server/settings/SettingsStrings.h"
#include "platform/Profile.h"
#include "server/dialogs/DialogLogic.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// The radios in their order: COM:1 to COM:6, TCP/IP only, the modem, through another server.
inline constexpr std::array<int, 9> COMM_LINK_RADIOS = {1071, 1072, 1076, 1078, 1079, 1080, 1077, 1073, 1074};
inline constexpr int COMM_CHOICE_TCPIP = 6;
inline constexpr int COMM_CHOICE_MODEM = 7;
inline constexpr int COMM_CHOICE_SERVER = 8;
inline constexpr int COMM_INTERVAL_POSITIONS = 50;   // the slider's end
inline constexpr int COMM_INTERVAL_STEP_MS = 100;
inline constexpr std::string_view COMM_FOLDER_TITLE = "Select History File Directory";

// The radio of a Comm/Port value, compared in upper case: COM1..COM6 → 0..5, COM7 → 6,
// SERV → 8, anything else (a modem name, empty) → 7.
int CommChoiceOfPort(std::string_view port);
// A port text as it is compared and written: upper case.
std::string CommPortUpper(std::string_view port);
// "%4dms" of a slider position.
std::string CommIntervalText(int position);

class CCommSet final : public DialogLogic {
public:
    struct Values {
        std::string modemName;
        int intervalPosition = 0;   // the engine's interval / 100, may exceed the slider's end
        bool poll = false;
        std::string serverFolder;
        int linkChoice = COMM_CHOICE_MODEM;
    };

    CCommSet(RequestLink& link, DialogHost& host, platform::Profile& profile, Values values)
        : DialogLogic(link, host), profile_(profile), v_(std::move(values)) {}
    int DialogId() const override { return IDD_COMM_SET; }

    void OnInitDialog();
    // The operator moved the slider to `position`.
    void OnHScroll(int position);
    // Button 1376: the folder browser; a chosen folder (with "/") is shown and written at once.
    void OnServerFolder();
    // The radios and the check box into the values.
    void OnOK();

    const Values& Result() const { return v_; }

private:
    platform::Profile& profile_;
    Values v_;
};
