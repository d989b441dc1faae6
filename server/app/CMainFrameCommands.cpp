// The main frame's command handlers.

#include "server/app/CMainFrame.h"

#include "server/app/ChannelList.h"
#include "server/app/CVelmorDoc.h"
#include "server/app/CVelmorView.h"
#include "server/app/ToolCommands.h"

#include <QAction>
#include <QPainter>
#include <QPrinter>
#include <QStatusBar>
#include <QToolBar>

// Runs the frame's commands by identifier. OnCommand first drops a command that is disabled in the
// current context, then serves the file commands and ID_RDB_SETTINGS itself and looks the others
// up in the command table to act on the row's action. Commands that need the controller's channels
// go through OnChannelListCommand, which reads the list over the engine before running the tool.
void CMainFrame::NotAvailable()
{
    d_.messages->Show(Text(std::to_string(IDS_NOT_AVAILABLE)));
}

void CMainFrame::OnChannelListCommand(int id)
{
    // This blocks the user-interface thread until the link answers. It comes before the tool
    // lookup, so a failed read shows the communication error even when no tool is linked.
    const auto list = ReadChannelList([this](std::size_t len, auto request, auto reply) {
        return d_.engine->Transact(len, request, reply);
    });
    if (!list) {
        d_.messages->Show(Text(std::to_string(IDS_COMM_ERROR)));
        return;
    }
    const ToolCommand* tool = FindToolCommand(id);
    if (!tool) {
        NotAvailable();   // the program was linked without this tool
        return;
    }
    (*tool)({this, *d_.engine, *d_.strings, *d_.messages, *d_.files, *list});
}

void CMainFrame::OnCommand(int id)
{
    if (destroyed_) return;
    // The rule holds however the command arrives (menu, button, tray, accelerator).
    if (!CommandEnabled(id, CurrentContext())) return;
    // The table gives these four the action None, so they must be served before the lookup below.
    switch (id) {
    case ID_FILE_NEW: doc_.OnNewDocument(); return;
    case ID_FILE_OPEN: {
        const QString file = d_.files->OpenFileName(this, "537(*.bmp)");
        // An empty name means nothing was chosen, so the open document stays and no message
        // appears.
        if (!file.isEmpty() && !doc_.OnOpenDocument(file))
            d_.messages->Show(QString("Can not open bitmap file: %1 !").arg(file));
        return;
    }
    case ID_FILE_SAVE: doc_.OnSaveDocument(); return;
    case ID_FILE_PRINT: {
        QPrinter printer;
        if (!d_.files->ChoosePrinter(this, printer)) return;
        // Declared after the printer, the painter is destroyed first, which finishes the print
        // job.
        QPainter p(&printer);
        view_->OnDraw(p, p.viewport());
        return;
    }
    default: break;
    }

    // This tool gets an empty channel list, as no controller is read for it.
    if (id == ID_RDB_SETTINGS) {
        if (const ToolCommand* tool = FindToolCommand(id)) {
            (*tool)({this, *d_.engine, *d_.strings, *d_.messages, *d_.files, {}});
            return;
        }
    }
    const CommandInfo* info = FindCommand(id);
    if (!info) return;
    switch (info->action) {
    case CommandAction::None: return;
    case CommandAction::NotAvailable:
    case CommandAction::ChangePassword:
    case CommandAction::Dial: NotAvailable(); return;
    case CommandAction::ChannelList: OnChannelListCommand(id); return;
    case CommandAction::LoginAgain: session_.OnLoginAgain(); return;
    // Only raises a flag; nothing is sent from here.
    case CommandAction::SyncClocks: d_.engine->ClockState().clockSyncRequest.store(true); return;
    case CommandAction::HangUp: d_.engine->HangUp(); return;
    case CommandAction::About:
        if (d_.showAbout) d_.showAbout();
        return;
    case CommandAction::Exit:
        if (d_.exitProgram) d_.exitProgram();
        return;
    case CommandAction::ToggleToolbar:
        if (toolbar_) toolbar_->setVisible(!toolbar_->isVisible());
        UpdateCommandStates();
        return;
    case CommandAction::ToggleStatusBar:
        statusBar()->setVisible(!statusBar()->isVisible());
        UpdateCommandStates();
        return;
    case CommandAction::TrayRestore:
        // Restored, which asks for a login through the tray behaviour.
        setWindowState(windowState() & ~Qt::WindowMinimized);
        show();
        raise();
        activateWindow();
        return;
    }
}
