// The command ID_RDB_SETTINGS (CMainFrame::OnRdbSettings): the parameter sheet over the
// engine, pagesAdded cleared before it runs; its write button runs the write-back.

#include "platform/Clock.h"
#include "server/app/CommandIds.h"
#include "server/app/ToolCommands.h"
#include "server/engine/ShareBlock.h"
#include "server/tools/PostNodesChanged.h"
#include "server/tools/QtDialogHost.h"
#include "server/tools/RdbSheetDialog.h"

#include <filesystem>
#include <span>

namespace {

void OpenRdbSettings(const ToolCommandContext& c)
{
    EngineRequestLink link(c.engine);
    QtDialogHost host(c.strings, c.messages, c.files, c.parent);
    AppEngine& engine = c.engine;
    CRdbShell sheet(link, host, [&engine] {
        const ShareBlock* share = engine.Share();
        return share ? share->networkForm : engine.NetworkFormCopy();
    }, c.strings);
    sheet.Block().pagesAdded = false;
    platform::SystemClock clock;
    ShareBlock* share = engine.Share();
    std::span<std::int32_t> pollNode;
    if (share) pollNode = share->pollNode;
    // The data folder is the program's current folder.
    RdbWriteBack writeBack(sheet, clock, std::filesystem::current_path().string(),
                           [](std::uint32_t w) { PostNodesChanged(w); }, pollNode);
    RdbSheetDialog dialog(sheet, writeBack, c.strings, c.parent);
    dialog.exec();
}

const bool registered = RegisterToolCommand(ID_RDB_SETTINGS, OpenRdbSettings);

} // namespace
