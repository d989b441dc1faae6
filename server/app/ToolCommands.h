#pragma once
// The dialogs of commands that live above the shell (the controller tools, the settings
// dialogs). Each registers itself by command id when the program is linked with it; the main
// frame runs the registered dialog where it would otherwise show string 10990 (IDS_NOT_AVAILABLE).
// User-interface thread.

#include "server/app/AppEngine.h"
#include "server/app/FilePicker.h"
#include "server/app/ShellMessages.h"
#include "server/app/StringTable.h"

#include <cstdint>
#include <functional>
#include <vector>

class QWidget;

struct ToolCommandContext {
    QWidget* parent;
    AppEngine& engine;
    const AppStrings& strings;
    ShellMessages& messages;
    FilePicker& files;
    // The ChannelList, for the commands that read it first; else empty.
    std::vector<std::uint8_t> channelList;
};

using ToolCommand = std::function<void(const ToolCommandContext&)>;

// Returns true, so that a registration can initialise a static.
bool RegisterToolCommand(int commandId, ToolCommand command);
// Null when no dialog is registered for the command.
const ToolCommand* FindToolCommand(int commandId);
