// The dispatch of the commands whose dialogs live here and in server/tools.

#include "server/app/AppProfile.h"
#include "server/app/CommandIds.h"
#include "server/app/DialogCommands.h"
#include "server/settings/AccountCommands.h"
#include "server/settings/AccountDialogs.h"
#include "server/settings/CommSetDialog.h"
#include "server/settings/CommSettings.h"
#include "server/settings/CPassword.h"
#include "server/settings/DutyTypeSelDialog.h"
#include "server/settings/ImportProgressDialog.h"
#include "server/settings/McuPoll.h"
#include "server/settings/McuPollDialog.h"
#include "server/settings/MessageImport.h"
#include "server/settings/PlanFileCommands.h"
#include "server/tools/CMcu537.h"
#include "server/tools/CMcu537Dialog.h"
#include "server/tools/QtDialogHost.h"
#include "server/tools/ToolCommands.h"

// Runs one command by its id. Each call builds its own host, registers the dialogs with it and
// passes it to the command's function, which opens dialogs and messages through it. True means the
// command was dealt with, even when the user was refused with a message; false means the context
// lacks something the command needs. Ids not listed here get the answer of RunToolCommand.
bool RunDialogCommand(int id, const DialogCommandContext& c)
{
    QtDialogHost host(c.strings, c.messages, c.files, c.frame);
    // The cast is unchecked, here and in the registrations below: whoever opens a dialog under an
    // id must pass the logic class named for that id. The lambdas hold c by reference, which works
    // because the host ends with this call.
    host.Register(IDD_MCU_POLL, [&c](DialogLogic& logic, QWidget* parent) {
        return RunMcuPollDialog(static_cast<McuPoll&>(logic), c.strings, parent);
    });
    host.Register(IDD_MCU_537, [&c](DialogLogic& logic, QWidget* parent) {
        return RunCMcu537Dialog(static_cast<CMcu537&>(logic), c.strings, parent);
    });
    host.Register(IDD_PASSWORD, [&c](DialogLogic& logic, QWidget* parent) {
        return RunPasswordDialog(static_cast<CPassword&>(logic), c.strings, parent);
    });
    host.Register(IDD_ACCESS, [&c](DialogLogic& logic, QWidget* parent) {
        return RunAccessDialog(static_cast<CAccess&>(logic), c.strings, parent);
    });
    host.Register(IDD_COMM_SET, [&c](DialogLogic& logic, QWidget* parent) {
        return RunCommSetDialog(static_cast<CCommSet&>(logic), c.strings, parent);
    });
    host.Register(IDD_DUTY_TYPE_SEL, [&c](DialogLogic& logic, QWidget* parent) {
        return RunDutyTypeSelDialog(static_cast<CDutyTypeSel&>(logic), c.strings, parent);
    });
    EngineRequestLink link(c.engine);
    // Taken from the profile anew for each command, so no folder is kept between calls.
    const std::filesystem::path dataFolder = c.profile.GetString(SEC_FILES, KEY_PATH);
    switch (id) {
    case ID_NETWORK_PLAN: RunNetworkPlan(c.engine, host, c.profile, dataFolder); return true;
    case ID_537E_NODES_ON_318: Run537ENodesOn318(c.engine, host); return true;
    case ID_SAVE_NETWORK_PLAN: OnSaveNetworkPlan(c.engine, host); return true;
    case ID_LOAD_NETWORK_PLAN: OnLoadNetworkPlan(c.engine, host); return true;
    // The braces give the progress object its own scope; without them the later case labels would
    // jump past its initialisation, which C++ does not allow.
    case ID_IMPORT_MESSAGE_FILE: {
        QtImportProgress progress(c.strings, c.frame);
        OnImportMessageFile(c.engine, host, progress, dataFolder);
        return true;
    }
    case ID_SERIAL_PORT:
    case ID_ATTENDANCE_METHOD:
        // Both are optional in the context. They are tested before use, since the next line calls
        // through them.
        if (!c.login || !c.access) return false;
        // An equal level is enough: level 3 against an entry of 3 goes on, level 2 gets the
        // message. The rights are fetched at each call, so a changed table counts from the next
        // command.
        if (c.login->CurrentLevel() < c.access()[ACCESS_SETTINGS]) {
            host.ShowMessage(IDS_NO_RIGHT);
        } else if (id == ID_SERIAL_PORT) {
            OnSerialPortSettings(c.engine, c.profile, link, host);
        } else {
            OnAttendanceMethod(c.engine, c.profile, link, host);
        }
        return true;
    case ID_CHANGE_PASSWORD:
        if (!c.accounts) return false;
        OnChangePassword(*c.accounts, link, host);
        return true;
    case ID_OPERATION_RIGHTS:
        // All three are needed: the login gives the level, access gives the present rights, and
        // setAccess is passed on to the command.
        if (!c.login || !c.access || !c.setAccess) return false;
        OnOperationRights(c.login->CurrentLevel(), c.access(), c.setAccess, c.profile.GetString(SEC_FILES, KEY_ACCESS),
                          link, host);
        return true;
    default: return RunToolCommand(id, c);
    }
}
