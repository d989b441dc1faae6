/*
 * Copies the start-up settings out of the profile into one plain struct. Numbers fall back to the
 * same DEFAULT_ constants that initialise the members, so changing a constant keeps both in step;
 * strings are read without a fallback argument and stored without resolving paths.
 */
#include "server/app/AppProfile.h"

AppSettings AppSettings::Read(const platform::Profile& profile)
{
    AppSettings s;
    s.dataFolder = profile.GetString(SEC_FILES, KEY_PATH);
    s.userMap = profile.GetString(SEC_FILES, KEY_USER_MAP);
    s.language = profile.GetString(SEC_FILES, KEY_LANGUAGE);
    s.accessFile = profile.GetString(SEC_FILES, KEY_ACCESS);
    s.timeCheck = profile.GetInt(SEC_SETTINGS, KEY_TIME_CHECK, DEFAULT_TIME_CHECK);
    s.updateRtc1 = profile.GetInt(SEC_SETTINGS, KEY_UPDATE_RTC1, DEFAULT_UPDATE_RTC);
    s.updateRtc2 = profile.GetInt(SEC_SETTINGS, KEY_UPDATE_RTC2, DEFAULT_UPDATE_RTC);
    s.callProcess = profile.GetInt(SEC_SETTINGS, KEY_CALL_PROCESS, DEFAULT_CALL_PROCESS);
    s.childProcess = profile.GetString(SEC_SETTINGS, KEY_CHILD_PROCESS);
    s.childProcessCmd = profile.GetString(SEC_SETTINGS, KEY_CHILD_PROCESS_CMD);
    s.windowRect = profile.GetString(SEC_WINDOW_POS, KEY_RECT);
    return s;
}
