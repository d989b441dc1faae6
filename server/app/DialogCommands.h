#pragma once
// The commands whose dialogs live above the shell (server/settings, server/tools): the main
// frame hands each what it needs. The program wires the frame to RunDialogCommand, which the
// command table defines (server/commands); without it (the frame's own tests) the frame shows
// its notice.

#include "platform/Profile.h"
#include "server/app/AccessLevels.h"
#include "server/app/AppEngine.h"
#include "server/app/FilePicker.h"
#include "server/app/ShellMessages.h"
#include "server/app/strings/StringTable.h"
#include "server/dialup/TapiNotifySink.h"

#include <cstdint>
#include <functional>
#include <vector>

class CLogin;
class LoginService;
class QWidget;

struct DialogCommandContext {
    const AppStrings& strings;
    AppEngine& engine;
    ShellMessages& messages;
    FilePicker& files;
    platform::Profile& profile;
    QWidget* frame;
    // The ChannelList, for the commands that read it first (CommandAction::ChannelList); else
    // empty.
    std::vector<std::uint8_t> channelList;
    // The rights commands' own: the current user, the accounts (theLogin), the application's
    // rights in force and their change (none: those commands are not run).
    const LoginService* login = nullptr;
    CLogin* accounts = nullptr;
    std::function<AccessLevels()> access;
    std::function<void(const AccessLevels&)> setAccess;
    // The main window as the modem call and the dial-up window post to it.
    TapiNotifySink* mainWindow = nullptr;
};

// True when it ran command `id`.
using DialogCommandHandler = std::function<bool(int id, const DialogCommandContext& context)>;

// Creates and shows the modeless dial-up window over `context.frame`, which owns it; null when
// it could not be made.
using DialupWindowOpener = std::function<QWidget*(const DialogCommandContext& context)>;

// The settings' and the tools' commands, from the command table (server/commands).
bool RunDialogCommand(int id, const DialogCommandContext& context);
// The dial-up window (server/settings).
QWidget* OpenDialupWindow(const DialogCommandContext& context);
