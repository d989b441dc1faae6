/*
 * Keeps the table from command id to dialog; registering an id again replaces its entry.
 */
#include "server/app/ToolCommands.h"

#include <map>

namespace {

// Built on first use, so static initialisers in other source files can register in whatever order
// they run.
std::map<int, ToolCommand>& Registry()
{
    static std::map<int, ToolCommand> registry;   // filled before main, read after
    return registry;
}

} // namespace

bool RegisterToolCommand(int commandId, ToolCommand command)
{
    Registry()[commandId] = std::move(command);
    return true;
}

const ToolCommand* FindToolCommand(int commandId)
{
    const auto it = Registry().find(commandId);
    return it == Registry().end() ? nullptr : &it->second;
}
