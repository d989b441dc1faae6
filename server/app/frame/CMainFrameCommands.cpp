// The main frame's command handlers.

#include "server/app/frame/CMainFrame.h"

#include "server/app/ChannelList.h"
#include "server/app/frame/CVelmorDoc.h"
#include "server/app/frame/CVelmorView.h"

#include <QAction>
#include <QPainter>
#include <QPrinter>
#include <QStatusBar>
#include <QToolBar>

void CMainFrame::NotAvailable()
{
    // The string table is keyed by the identifier in decimal text, hence the conversion of the
    // number before the lookup.
    d_.messages->Show(Text(std::to_string(IDS_NOT_AVAILABLE)));
}

// Gathers the frame's services for the window a command opens. The five dereferenced pointers must
// be set before such a command runs. The list is taken by value and moved on, so a caller's
// temporary is not copied.
DialogCommandContext CMainFrame::CommandContext(std::vector<std::uint8_t> channelList)
{
    return {*d_.strings, *d_.engine,  *d_.messages, *d_.files,  *d_.profile, this,
            std::move(channelList), d_.login, d_.accounts, d_.access, d_.setAccess, this};
}

void CMainFrame::OnDial()
{
    // One dial-up window at a time: an open one comes to the top.
    if (dialup_) {
        dialup_->show();
        dialup_->raise();
        dialup_->activateWindow();
        return;
    }
    if (!d_.openDialup) {
        NotAvailable();   // the program was linked without the window
        return;
    }
    // If this gives null, dialup_ stays empty and the next dial command tries again instead of
    // raising a window.
    dialup_ = d_.openDialup(CommandContext({}));
}

void CMainFrame::OnDialupDone()
{
    if (!dialup_) return;
    // Later, not now: the window may be inside one of its own handlers (a modal wait).
    dialup_->hide();
    dialup_->deleteLater();
    // Cleared at once although the deletion waits for the event loop, so a dial command arriving
    // in between opens a new window rather than raising the dying one. A repeated notice then
    // returns at the top.
    dialup_ = nullptr;
}

void CMainFrame::OnChannelListCommand(int id)
{
    // The list is read through the engine before the tool is looked for, so a failed read reports
    // the communication error even when the tool is not linked in.
    const auto list = ReadChannelList([this](std::size_t len, auto request, auto reply) {
        return d_.engine->Transact(len, request, reply);
    });
    if (!list) {
        d_.messages->Show(Text(std::to_string(IDS_COMM_ERROR)));
        return;
    }
    if (!d_.dialogCommand || !d_.dialogCommand(id, CommandContext(*list)))
        NotAvailable();   // the program was linked without this tool
}

void CMainFrame::OnCommand(int id)
{
    // Tested before anything else, so a command still arriving after the flag is set touches
    // neither the document nor the engine.
    if (destroyed_) return;
    // The rule holds however the command arrives (menu, button, tray, accelerator).
    if (!CommandEnabled(id, CurrentContext())) return;
    switch (id) {
    case ID_FILE_NEW: doc_.OnNewDocument(); return;
    case ID_FILE_OPEN: {
        // An empty name keeps the present picture. A file that fails to load does not: the
        // document has already dropped the old picture when the message appears.
        const QString file = d_.files->OpenFileName(this, "537(*.bmp)");
        if (!file.isEmpty() && !doc_.OnOpenDocument(file))
            d_.messages->Show(QString("Can not open bitmap file: %1 !").arg(file));
        return;
    }
    case ID_FILE_SAVE: doc_.OnSaveDocument(); return;
    case ID_FILE_PRINT: {
        QPrinter printer;
        if (!d_.files->ChoosePrinter(this, printer)) return;
        // Declared after the printer so that it is destroyed first and finishes the job while the
        // printer still exists. The viewport makes the picture fill the page.
        QPainter p(&printer);
        view_->OnDraw(p, p.viewport());
        return;
    }
    default: break;
    }

    // Commands without a case above are chosen by their table entry; an identifier missing from
    // the table does nothing.
    const CommandInfo* info = FindCommand(id);
    if (!info) return;
    switch (info->action) {
    case CommandAction::None: return;
    case CommandAction::NotAvailable: NotAvailable(); return;
    case CommandAction::Dial: OnDial(); return;
    case CommandAction::ChannelList: OnChannelListCommand(id); return;
    case CommandAction::Dialog:
        if (!d_.dialogCommand ||
            !d_.dialogCommand(id, CommandContext({})))
            NotAvailable();
        return;
    case CommandAction::LoginAgain: session_.OnLoginAgain(); return;
    // Only raises a request flag and returns; no clock is set within this handler.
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
        // Only the minimized bit was cleared before this, so a window that was maximized comes
        // back maximized.
        show();
        raise();
        activateWindow();
        return;
    }
}
