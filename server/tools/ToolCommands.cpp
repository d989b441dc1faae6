// The commands that open controller tools' dialogs (RunToolCommand). Each run builds the
// dialog's host, its logic and its QDialog, runs it modally, and takes them down again: the
// dialog first (its runner joined), then the logic.

#include "server/tools/ToolCommands.h"

#include "server/app/AppProfile.h"
#include "server/app/ControllerNames.h"
#include "platform/Clock.h"
#include "server/app/CommandIds.h"
#include "server/engine/ShareBlock.h"
#include "server/road/LinkSleeper.h"
#include "server/tools/CDlgReadyMsg.h"
#include "server/tools/CEdit624Alarm.h"
#include "server/tools/Edit624AlarmDialog.h"
#include "server/tools/Edit624Dialog.h"
#include "server/tools/McuDdcDialog.h"
#include "server/tools/McuNodeDialog.h"
#include "server/tools/NodeOnlineDialog.h"
#include "server/tools/NfrdrEditDialog.h"
#include "server/tools/PauseRcuDialog.h"
#include "server/tools/PostNodesChanged.h"
#include "server/tools/QtDialogHost.h"
#include "server/tools/RcuNodeDialog.h"
#include "server/tools/RdbSheetDialog.h"
#include "server/tools/ReadyMsgDialog.h"
#include "server/tools/ToolStrings.h"

#include <memory>
#include <span>

namespace {

// The sub-dialogs of the reader editor.
void RegisterReaderDialogs(QtDialogHost& host, const AppStrings& strings)
{
    host.Register(IDD_EDIT_624_ALARM, [&strings](DialogLogic& logic, QWidget* parent) {
        Edit624AlarmDialog dlg(dynamic_cast<CEdit624Alarm&>(logic), strings, parent);
        return dlg.exec() == QDialog::Accepted;
    });
    host.Register(IDD_READY_MSG, [&strings](DialogLogic& logic, QWidget* parent) {
        ReadyMsgDialog dlg(dynamic_cast<CDlgReadyMsg&>(logic), strings, parent);
        return dlg.exec() == QDialog::Accepted;
    });
}

bool RunReaderEditor(const DialogCommandContext& c)
{
    QtDialogHost host(c.strings, c.messages, c.files, c.frame);
    ShareBlock* share = c.engine.Share();
    if (!share) {
        host.ShowMessage(IDS_COMM_ERROR);   // no engine runs: nothing can be reached
        return true;
    }
    RegisterReaderDialogs(host, c.strings);
    EngineRequestLink link(c.engine);
    CDlgEdit624 logic(link, host, *share, c.profile.GetString(SEC_FILES, KEY_PATH));
    {
        Edit624Dialog dlg(logic, c.strings, c.frame, [&engine = c.engine](bool on) { engine.SetMailboxesOnly(on); });
        dlg.exec();
    }
    return true;
}

// The network controller's node settings and I/O points, over the ChannelList the main frame read.
bool RunNodeDialog(const DialogCommandContext& c)
{
    EngineRequestLink link(c.engine);
    QtDialogHost host(c.strings, c.messages, c.files, c.frame);
    platform::SystemClock clock;
    JobSleeper sleeper;   // its waits end with the dialog
    CMCUNODE logic(link, host, c.channelList, clock, sleeper);
    McuNodeDialog dialog(logic, c.strings, c.frame);
    dialog.exec();
    return true;
}

bool RunIoPointDialog(const DialogCommandContext& c)
{
    EngineRequestLink link(c.engine);
    QtDialogHost host(c.strings, c.messages, c.files, c.frame);
    JobSleeper sleeper;   // its waits end with the dialog
    CMcuDDC logic(link, host, c.channelList, sleeper);
    McuDdcDialog dialog(logic, c.strings, c.frame);
    dialog.exec();
    return true;
}

// The 318's RCU pause mask: written once the dialog closed with OK, 10007 when not acknowledged.
bool RunPauseRcuDialog(const DialogCommandContext& c)
{
    EngineRequestLink link(c.engine);
    QtDialogHost host(c.strings, c.messages, c.files, c.frame);
    CPauseRCU logic(link, host, c.channelList);
    bool failed = false;
    {
        PauseRcuDialog dialog(logic, c.strings, c.frame);
        dialog.exec();
        failed = dialog.WriteTried() && !dialog.Written();
    }
    if (failed) host.ShowMessage(IDS_COMM_ERROR);
    return true;
}

bool RunRcuNodeDialog(const DialogCommandContext& c)
{
    EngineRequestLink link(c.engine);
    QtDialogHost host(c.strings, c.messages, c.files, c.frame);
    CRcuNode logic(link, host, c.channelList);
    RcuNodeDialog dialog(logic, c.strings, c.frame);
    dialog.exec();
    return true;
}

// The network form as the ShareBlock has it when a request is sent.
ToolRequester::FormSource NetworkFormAtEachRequest(AppEngine& engine)
{
    return [&engine] {
        const ShareBlock* share = engine.Share();
        return share ? ShareLoad(share->networkForm) : engine.NetworkFormCopy();
    };
}

// The network-reader editor.
bool RunNfrdrEditor(const DialogCommandContext& c)
{
    EngineRequestLink link(c.engine);
    QtDialogHost host(c.strings, c.messages, c.files, c.frame);
    CNfrdrEdit logic(link, host, NetworkFormAtEachRequest(c.engine));
    NfrdrEditDialog dialog(logic, c.strings, c.frame);
    dialog.exec();
    return true;
}

// The door-controller parameter sheet, pagesAdded cleared before it runs; its write button runs
// the write-back.
bool RunRdbSettings(const DialogCommandContext& c)
{
    EngineRequestLink link(c.engine);
    QtDialogHost host(c.strings, c.messages, c.files, c.frame);
    AppEngine& engine = c.engine;
    CRdbShell sheet(link, host, NetworkFormAtEachRequest(engine), c.strings);
    sheet.Block().pagesAdded = false;
    platform::SystemClock clock;
    ShareBlock* share = engine.Share();
    std::span<std::int32_t> pollNode;
    if (share) pollNode = share->pollNode;
    RdbWriteBack writeBack(sheet, clock, c.profile.GetString(SEC_FILES, KEY_PATH),
                           [](std::uint32_t w) { PostNodesChanged(w); }, pollNode);
    RdbSheetDialog dialog(sheet, writeBack, c.strings, c.frame);
    dialog.exec();
    return true;
}

// The connection view over the node table as it is now; without an engine it lists no node.
bool RunConnectionView(const DialogCommandContext& c)
{
    EngineRequestLink link(c.engine);
    QtDialogHost host(c.strings, c.messages, c.files, c.frame);
    const ShareBlock* share = c.engine.Share();
    NodeOnlineSnapshot snapshot;
    if (share) snapshot = NodeOnlineSnapshot::From(*share);
    const std::filesystem::path folder = c.profile.GetString(SEC_FILES, KEY_PATH);
    CNodeOnline logic(link, host, snapshot, ReadControllerNameFile(folder).value_or(std::vector<std::string>{}),
                      c.strings.Get("dialog.1044.root"));
    NodeOnlineDialog dialog(logic, c.strings, c.frame);
    dialog.exec();
    return true;
}

} // namespace

bool RunToolCommand(int id, const DialogCommandContext& c)
{
    switch (id) {
    case ID_643E_649E_PARAMETERS: return RunReaderEditor(c);
    case ID_318_NODE_ID: return RunNodeDialog(c);
    case ID_EDIT_IO_POINTS: return RunIoPointDialog(c);
    case ID_RDB_SETTINGS: return RunRdbSettings(c);
    case ID_PAUSE_RCU_SCAN: return RunPauseRcuDialog(c);
    case ID_RCU_NODE_SETTINGS: return RunRcuNodeDialog(c);
    case ID_CONNECTION_VIEW: return RunConnectionView(c);
    case ID_316_PARAMETERS: return RunNfrdrEditor(c);
    default: return false;
    }
}
