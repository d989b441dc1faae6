#pragma once
// The controller tools' commands as the main frame runs them, through the settings' dispatch
// (RunDialogCommand), which hands on what is not its own.

#include "server/app/DialogCommands.h"

// Runs the tool dialog of command `id` modally over the context's frame; false when it has none.
bool RunToolCommand(int id, const DialogCommandContext& context);
