// The commands ID_318_NODE_ID and ID_EDIT_IO_POINTS: each runs its dialog over the engine
// with the ChannelList the main frame has read.

#include "platform/Clock.h"
#include "server/app/CommandIds.h"
#include "server/app/ToolCommands.h"
#include "server/road/LinkSleeper.h"
#include "server/tools/McuDdcDialog.h"
#include "server/tools/McuNodeDialog.h"
#include "server/tools/QtDialogHost.h"

namespace {

// The objects live on this stack frame while exec blocks. The dialog is declared last so that it
// is destroyed first, while the logic, host and link it depends on still exist.
void RunNodeDialog(const ToolCommandContext& c)
{
    EngineRequestLink link(c.engine);
    QtDialogHost host(c.strings, c.messages, c.files, c.parent);
    platform::SystemClock clock;
    RealSleeper sleeper;
    CMCUNODE logic(link, host, c.channelList, clock, sleeper);
    McuNodeDialog dialog(logic, c.strings, c.parent);
    dialog.exec();
}

// Keeps the same declaration order as RunNodeDialog, for the same lifetime reason.
void RunIoPointDialog(const ToolCommandContext& c)
{
    EngineRequestLink link(c.engine);
    QtDialogHost host(c.strings, c.messages, c.files, c.parent);
    RealSleeper sleeper;
    CMcuDDC logic(link, host, c.channelList, sleeper);
    McuDdcDialog dialog(logic, c.strings, c.parent);
    dialog.exec();
}

// The initializer is evaluated for its side effect, the registration. The second command is
// registered only if the first call returned true.
const bool registered = RegisterToolCommand(ID_318_NODE_ID, RunNodeDialog) &&
                        RegisterToolCommand(ID_EDIT_IO_POINTS, RunIoPointDialog);

} // namespace
