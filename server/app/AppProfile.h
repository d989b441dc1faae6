#pragma once
// The profile of 537Server as a whole: its program name, sections, keys and the defaults they
// are read with. Every part of the shell reads its settings through these names; the engine
// reads Comm and Files itself under the same names.
//
// AppSettings is the part the start-up reads once (Files, Settings and Window Pos); any thread
// may read a Profile, every read sees the file as it is now.

#include "platform/Profile.h"

#include <string>
#include <string_view>

inline constexpr std::string_view APP_PROFILE_PROGRAM = "537Server";

inline constexpr std::string_view SEC_COMM = "Comm";
inline constexpr std::string_view SEC_FILES = "Files";
inline constexpr std::string_view SEC_SETTINGS = "Settings";
inline constexpr std::string_view SEC_WINDOW_POS = "Window Pos";

// Comm: read by the link opening and the communication settings.
inline constexpr std::string_view KEY_PORT = "Port";            // text, empty
inline constexpr std::string_view KEY_BAUD = "Baud";            // written 9600, read by nothing
inline constexpr std::string_view KEY_POLL = "Poll";            // number, 0
inline constexpr std::string_view KEY_POLL_TIME = "Polltm";     // number, 500 ms
inline constexpr std::string_view KEY_SERVER_NAME = "ServerName";
inline constexpr std::string_view KEY_PHONE_NUM = "PhoneNum";
inline constexpr std::string_view KEY_DESTINATION = "Destination";
inline constexpr std::string_view KEY_LAN_CONFIG = "LanConfig";
inline constexpr int DEFAULT_POLL = 0;
inline constexpr int DEFAULT_POLL_TIME_MS = 500;

// Files.
inline constexpr std::string_view KEY_PATH = "Path";                // data folder; no default
inline constexpr std::string_view KEY_USER_MAP = "UserMap";         // shared block file; no default
inline constexpr std::string_view KEY_LANGUAGE = "Language";        // language file replacing the chosen one
inline constexpr std::string_view KEY_ACCESS = "Access";            // rights file
inline constexpr std::string_view KEY_CHECK_BACKUP = "CHECK_BACKUP";
inline constexpr std::string_view KEY_BACKUP_PATH = "BACKUP_PATH";
inline constexpr int DEFAULT_CHECK_BACKUP = 0;

// Settings.
inline constexpr std::string_view KEY_TIME_CHECK = "TimeCheck";
inline constexpr std::string_view KEY_UPDATE_RTC1 = "UpdateRTC1";
inline constexpr std::string_view KEY_UPDATE_RTC2 = "UpdateRTC2";
inline constexpr std::string_view KEY_CALL_PROCESS = "CallProcess";
inline constexpr std::string_view KEY_CHILD_PROCESS = "ChildProcess";
inline constexpr std::string_view KEY_CHILD_PROCESS_CMD = "ChildProcessCmd";
inline constexpr int DEFAULT_TIME_CHECK = 1;
inline constexpr int DEFAULT_UPDATE_RTC = 0;
inline constexpr int DEFAULT_CALL_PROCESS = 0;

// Window Pos: the main window's normal rectangle and its state at the last closing.
inline constexpr std::string_view KEY_RECT = "Rect";
inline constexpr std::string_view KEY_ICON = "Icon";
inline constexpr std::string_view KEY_MAX = "MAX";

// What the start-up reads from the profile, in one piece.
struct AppSettings {
    std::string dataFolder;     // Files/Path
    std::string userMap;        // Files/UserMap
    std::string language;       // Files/Language
    std::string accessFile;     // Files/Access
    int timeCheck = DEFAULT_TIME_CHECK;
    int updateRtc1 = DEFAULT_UPDATE_RTC;
    int updateRtc2 = DEFAULT_UPDATE_RTC;
    int callProcess = DEFAULT_CALL_PROCESS;
    std::string childProcess;
    std::string childProcessCmd;
    std::string windowRect;     // Window Pos/Rect; empty on a first start

    static AppSettings Read(const platform::Profile& profile);
};
