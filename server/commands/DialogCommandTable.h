#pragma once
// The one table from a command to its dialog, for the commands whose dialogs live above the
// shell (server/settings, server/tools). A row holds the dialog the command opens, whether the
// main frame reads the ChannelList first, the right checked at opening, whether the dialog works
// on the engine's shared block, and the factory that makes the logic and the window and runs
// them. RunDialogCommand (server/app/DialogCommands.h) runs a command from its row.
//
// This folder sits above both the settings and the tools: the table names the dialogs of both,
// and neither of them needs to know the other's commands.

#include "server/app/DialogCommands.h"

#include <span>

class EngineRequestLink;
class QtDialogHost;

// The right a command checks when it is run (the frame's enable rule aside): an operator below
// it gets IDS_NO_RIGHT and no dialog.
enum class OpeningRight {
    None,
    Settings,   // level >= settings level
    Rights,     // level >= rights level
};

// What a row's factory works with: the frame's context, the dialog host and the engine's link.
struct DialogOpening {
    const DialogCommandContext& context;
    QtDialogHost& host;
    EngineRequestLink& link;
};

struct DialogCommandRow {
    int id;                 // ID_*
    int dialog;             // the dialog id of the window it opens; 0 when it only asks for a file
    bool channelList;       // the frame reads the ChannelList before (CommandAction::ChannelList)
    OpeningRight right;
    bool needsEngine;       // without the engine's shared block: IDS_COMM_ERROR, no dialog
    // Makes the logic and the window and runs them modally, the window taken down before the
    // logic; false when the context lacks what the command needs.
    bool (*open)(DialogOpening& opening);
};

// Every row, in identifier order.
std::span<const DialogCommandRow> DialogCommandTable();
// The row of `id`; null when the command has none.
const DialogCommandRow* FindDialogCommand(int id);
