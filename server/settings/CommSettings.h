#pragma once
// ID_SERIAL_PORT (the settings level): fills CCommSet from Comm/Port, Comm/ServerName,
// Comm/Poll and the engine, runs it, and after OK applies it to the engine and the profile:
// polling (off whenever no node 0 to 254 is polled; Poll always written), the interval (only
// when changed; 0 becomes 20), and a changed port. The link is reopened only under the link
// thread's acknowledged pause, awaited under the host's modal wait (the windows keep painting,
// take no input) and released on every path; when the thread does not acknowledge within its
// bound nothing is closed, Port is not written, and a message says so.

#include "platform/Profile.h"
#include "server/app/AppEngine.h"
#include "server/settings/CCommSet.h"
#include "server/dialogs/DialogHost.h"
#include "server/dialogs/RequestLink.h"

#include <chrono>

// One slow pass of the link thread (an exchange and its retries).
inline constexpr std::chrono::milliseconds COMM_REOPEN_PAUSE_WAIT{5000};
inline constexpr std::int32_t COMM_INTERVAL_FLOOR_MS = 20;   // what an interval of 0 becomes

// The dialog's values from the profile and the engine.
CCommSet::Values CommSettingsNow(const AppEngine& engine, const platform::Profile& profile);
// The choices of an OK applied to `engine` and `profile`, the profile's keys in one write
// (IDS_CANNOT_WRITE_FILE when it fails, and then no reopen).
void ApplyCommSettings(const CCommSet::Values& chosen, AppEngine& engine, platform::Profile& profile, DialogHost& host);
void OnSerialPortSettings(AppEngine& engine, platform::Profile& profile, RequestLink& link, DialogHost& host);
