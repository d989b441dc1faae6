// The commands' dialogs, a row each, and RunDialogCommand over them.

#include "server/commands/DialogCommandTable.h"

#include "platform/Clock.h"
#include "server/app/AppProfile.h"
#include "server/app/CommandIds.h"
#include "server/app/ControllerNames.h"
#include "server/app/LoginService.h"
#include "server/engine/ShareBlock.h"
#include "server/road/LinkSleeper.h"
#include "server/settings/AccountCommands.h"
#include "server/settings/CAccessDialog.h"
#include "server/settings/CPasswordDialog.h"
#include "server/settings/CCommSetDialog.h"
#include "server/settings/CommSettings.h"
#include "server/settings/CPassword.h"
#include "server/settings/CDutyTypeSelDialog.h"
#include "server/settings/ImportProgressDialog.h"
#include "server/settings/McuPoll.h"
#include "server/settings/McuPollDialog.h"
#include "server/settings/MessageImport.h"
#include "server/settings/PlanFileCommands.h"
#include "server/settings/SettingsStrings.h"
#include "server/tools/fingerprint/CDlgReadyMsg.h"
#include "server/tools/fingerprint/CEdit624Alarm.h"
#include "server/tools/network/CMcu537.h"
#include "server/tools/network/CMcu537Dialog.h"
#include "server/tools/fingerprint/CEdit624AlarmDialog.h"
#include "server/tools/fingerprint/CDlgEdit624Dialog.h"
#include "server/tools/network/CMcuDDCDialog.h"
#include "server/tools/network/CMCUNODEDialog.h"
#include "server/tools/netreader/CNfrdrEditDialog.h"
#include "server/tools/connection/CNodeOnlineDialog.h"
#include "server/tools/rcu/CPauseRCUDialog.h"
#include "server/dialogs/PostNodesChanged.h"
#include "server/dialogs/QtDialogHost.h"
#include "server/tools/rcu/CRcuNodeDialog.h"
#include "server/tools/door/CRdbShellDialog.h"
#include "server/tools/fingerprint/CDlgReadyMsgDialog.h"
#include "server/dialogs/RequestRunner.h"
#include "server/dialogs/ToolWindow.h"

#include <algorithm>
#include <array>
#include <span>
#include <string>

namespace {

// The windows that a logic class opens through its host (DialogHost::RunDialog), by dialog id.
using WindowFactory = bool (*)(DialogLogic& logic, const AppStrings& strings, QWidget* parent);

template <class Logic, bool (*Run)(Logic&, const AppStrings&, QWidget*)>
bool RunWindow(DialogLogic& logic, const AppStrings& strings, QWidget* parent)
{
    return Run(dynamic_cast<Logic&>(logic), strings, parent);
}

template <class Logic, class Window>
bool ExecWindow(DialogLogic& logic, const AppStrings& strings, QWidget* parent)
{
    ToolWindow<Window> window(dynamic_cast<Logic&>(logic), strings, parent);
    return window.exec() == QDialog::Accepted;
}

struct HostWindow {
    int dialog;
    WindowFactory make;
};

constexpr std::array<HostWindow, 8> kHostWindows = {{
    {IDD_COMM_SET, RunWindow<CCommSet, RunCommSetDialog>},
    {IDD_MCU_POLL, RunWindow<McuPoll, RunMcuPollDialog>},
    {IDD_MCU_537, RunWindow<CMcu537, RunCMcu537Dialog>},
    {IDD_PASSWORD, RunWindow<CPassword, RunPasswordDialog>},
    {IDD_ACCESS, RunWindow<CAccess, RunAccessDialog>},
    {IDD_DUTY_TYPE_SEL, RunWindow<CDutyTypeSel, RunDutyTypeSelDialog>},
    {IDD_EDIT_624_ALARM, ExecWindow<CEdit624Alarm, CEdit624AlarmDialog>},   // the reader editor's
    {IDD_READY_MSG, ExecWindow<CDlgReadyMsg, CDlgReadyMsgDialog>},             // sub-dialogs
}};

// A tool window over its logic, run modally over the frame.
template <class Window, class Logic>
bool Modal(Logic& logic, const DialogOpening& o)
{
    ToolWindow<Window> window(logic, o.context.strings, o.context.frame);
    window.exec();
    return true;
}

std::filesystem::path DataFolder(const DialogCommandContext& c)
{
    return c.profile.GetString(SEC_FILES, KEY_PATH);
}

// The network form as the ShareBlock has it when a request is sent.
ToolRequester::FormSource NetworkFormAtEachRequest(AppEngine& engine)
{
    return [&engine] {
        const ShareBlock* share = engine.Share();
        return share ? ShareLoad(share->networkForm) : engine.NetworkFormCopy();
    };
}

// ---- the settings

bool SerialPort(DialogOpening& o)
{
    OnSerialPortSettings(o.context.engine, o.context.profile, o.link, o.host);
    return true;
}

bool NetworkPlan(DialogOpening& o)
{
    RunNetworkPlan(o.context.engine, o.host, o.context.profile, DataFolder(o.context));
    return true;
}

bool NodesOn318(DialogOpening& o)
{
    Run537ENodesOn318(o.context.engine, o.host);
    return true;
}

bool ChangePassword(DialogOpening& o)
{
    if (!o.context.accounts) return false;
    OnChangePassword(*o.context.accounts, o.link, o.host);
    return true;
}

bool OperationRights(DialogOpening& o)
{
    const DialogCommandContext& c = o.context;
    if (!c.setAccess) return false;
    OnOperationRights(c.login->CurrentLevel(), c.access(), c.setAccess, c.profile.GetString(SEC_FILES, KEY_ACCESS),
                      o.link, o.host);
    return true;
}

bool SavePlan(DialogOpening& o)
{
    OnSaveNetworkPlan(o.context.engine, o.host);
    return true;
}

bool LoadPlan(DialogOpening& o)
{
    OnLoadNetworkPlan(o.context.engine, o.host);
    return true;
}

bool AttendanceMethod(DialogOpening& o)
{
    OnAttendanceMethod(o.context.engine, o.context.profile, o.link, o.host);
    return true;
}

bool ImportMessageFile(DialogOpening& o)
{
    ImportProgressDialog progress(o.context.strings, o.context.frame);
    OnImportMessageFile(o.context.engine, o.host, progress, DataFolder(o.context));
    return true;
}

// ---- the controller tools, over the ChannelList the frame read where the row says so

bool NodeSettings(DialogOpening& o)
{
    platform::SystemClock clock;
    JobSleeper sleeper;   // its waits end with the dialog
    CMCUNODE logic(o.link, o.host, o.context.channelList, clock, sleeper);
    return Modal<CMCUNODEDialog>(logic, o);
}

// The 318's RCU pause mask: written once the dialog closed with OK, 10007 when not acknowledged.
bool PauseRcu(DialogOpening& o)
{
    CPauseRCU logic(o.link, o.host, o.context.channelList);
    bool failed = false;
    {
        ToolWindow<CPauseRCUDialog> dialog(logic, o.context.strings, o.context.frame);
        dialog.exec();
        failed = dialog.WriteTried() && !dialog.Written();
    }
    if (failed) o.host.ShowMessage(IDS_COMM_ERROR);
    return true;
}

bool RcuNodeSettings(DialogOpening& o)
{
    CRcuNode logic(o.link, o.host, o.context.channelList);
    return Modal<CRcuNodeDialog>(logic, o);
}

bool IoPoints(DialogOpening& o)
{
    JobSleeper sleeper;   // its waits end with the dialog
    CMcuDDC logic(o.link, o.host, o.context.channelList, sleeper);
    return Modal<CMcuDDCDialog>(logic, o);
}

// The door-controller parameter sheet, pagesAdded cleared before it runs; its write button runs
// the write-back.
bool RdbSettings(DialogOpening& o)
{
    const DialogCommandContext& c = o.context;
    CRdbShell sheet(o.link, o.host, NetworkFormAtEachRequest(c.engine), c.strings);
    sheet.Block().pagesAdded = false;
    platform::SystemClock clock;
    std::span<std::int32_t> pollNode;
    if (ShareBlock* share = c.engine.Share()) pollNode = share->pollNode;
    RdbWriteBack writeBack(sheet, clock, DataFolder(c), [](std::uint32_t w) { PostNodesChanged(w); }, pollNode);
    ToolWindow<CRdbShellDialog> dialog(sheet, writeBack, c.strings, c.frame);
    dialog.exec();
    return true;
}

bool NfrdrEditor(DialogOpening& o)
{
    CNfrdrEdit logic(o.link, o.host, NetworkFormAtEachRequest(o.context.engine));
    return Modal<CNfrdrEditDialog>(logic, o);
}

// The connection view over the node table as it is now; without an engine it lists no node.
bool ConnectionView(DialogOpening& o)
{
    const DialogCommandContext& c = o.context;
    NodeOnlineSnapshot snapshot;
    if (const ShareBlock* share = c.engine.Share()) snapshot = NodeOnlineSnapshot::From(*share);
    CNodeOnline logic(o.link, o.host, snapshot,
                      ReadControllerNameFile(DataFolder(c)).value_or(std::vector<std::string>{}),
                      c.strings.Get("dialog." + std::to_string(IDD_NODE_ONLINE) + ".root"));
    return Modal<CNodeOnlineDialog>(logic, o);
}

// The reader editor; its row needs the engine, so the shared block is there.
bool ReaderEditor(DialogOpening& o)
{
    const DialogCommandContext& c = o.context;
    CDlgEdit624 logic(o.link, o.host, *c.engine.Share(), DataFolder(c));
    ToolWindow<CDlgEdit624Dialog> dialog(logic, c.strings, c.frame, [&engine = c.engine](bool on) { engine.SetMailboxesOnly(on); });
    dialog.exec();
    return true;
}

using R = OpeningRight;

constexpr std::array<DialogCommandRow, 17> kRows = {{
    {ID_SERIAL_PORT, IDD_COMM_SET, false, R::Settings, false, SerialPort},
    {ID_NETWORK_PLAN, IDD_MCU_POLL, false, R::None, true, NetworkPlan},
    {ID_537E_NODES_ON_318, IDD_MCU_537, false, R::None, true, NodesOn318},
    {ID_318_NODE_ID, IDD_MCU_NODE, true, R::None, false, NodeSettings},
    {ID_PAUSE_RCU_SCAN, IDD_PAUSE_RCU, true, R::None, false, PauseRcu},
    {ID_RCU_NODE_SETTINGS, IDD_RCU_NODE, true, R::None, false, RcuNodeSettings},
    {ID_EDIT_IO_POINTS, IDD_MCU_DDC, true, R::None, false, IoPoints},
    {ID_RDB_SETTINGS, IDD_RDB_SHEET, false, R::None, false, RdbSettings},
    {ID_CHANGE_PASSWORD, IDD_PASSWORD, false, R::None, false, ChangePassword},
    {ID_316_PARAMETERS, IDD_NFRDR_EDIT, false, R::None, false, NfrdrEditor},
    {ID_CONNECTION_VIEW, IDD_NODE_ONLINE, false, R::None, false, ConnectionView},
    {ID_OPERATION_RIGHTS, IDD_ACCESS, false, R::Rights, false, OperationRights},
    {ID_SAVE_NETWORK_PLAN, 0, false, R::None, false, SavePlan},
    {ID_LOAD_NETWORK_PLAN, 0, false, R::None, false, LoadPlan},
    {ID_ATTENDANCE_METHOD, IDD_DUTY_TYPE_SEL, false, R::Settings, false, AttendanceMethod},
    {ID_643E_649E_PARAMETERS, IDD_EDIT_624, false, R::None, true, ReaderEditor},
    {ID_IMPORT_MESSAGE_FILE, 0, false, R::None, false, ImportMessageFile},
}};

} // namespace

std::span<const DialogCommandRow> DialogCommandTable()
{
    return kRows;
}

const DialogCommandRow* FindDialogCommand(int id)
{
    const auto it = std::find_if(kRows.begin(), kRows.end(), [id](const DialogCommandRow& r) { return r.id == id; });
    return it == kRows.end() ? nullptr : &*it;
}

bool RunDialogCommand(int id, const DialogCommandContext& c)
{
    const DialogCommandRow* row = FindDialogCommand(id);
    if (!row) return false;
    QtDialogHost host(c.strings, c.messages, c.files, c.frame);
    if (row->right != OpeningRight::None) {
        if (!c.login || !c.access) return false;
        const auto level = row->right == OpeningRight::Settings ? ACCESS_SETTINGS : ACCESS_RIGHTS;
        if (c.login->CurrentLevel() < c.access()[level]) {
            host.ShowMessage(IDS_NO_RIGHT);
            return true;
        }
    }
    if (row->needsEngine && !c.engine.Share()) {
        host.ShowMessage(IDS_COMM_ERROR);   // no engine runs: nothing can be reached
        return true;
    }
    for (const HostWindow& w : kHostWindows)
        host.Register(w.dialog, [&strings = c.strings, make = w.make](DialogLogic& logic, QWidget* parent) {
            return make(logic, strings, parent);
        });
    EngineRequestLink link(c.engine);
    DialogOpening opening{c, host, link};
    return row->open(opening);
}
