// The commands that open controller tools' dialogs, for the main frame (MakeToolCommandRunner).
// Each run builds the dialog's host, its logic and its QDialog, runs it modally, and takes
// them down again: the dialog first (its runner joined), then the logic.

#include "server/app/CommandIds.h"
#include "server/app/ToolCommandRunner.h"
#include "server/tools/CDlgReadyMsg.h"
#include "server/tools/CEdit624Alarm.h"
#include "server/tools/Edit624AlarmDialog.h"
#include "server/tools/Edit624Dialog.h"
#include "server/tools/QtDialogHost.h"
#include "server/tools/ReadyMsgDialog.h"
#include "server/tools/ToolStrings.h"

#include <memory>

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

bool RunReaderEditor(const ToolCommandServices& s, FilePicker& files, QWidget* parent)
{
    QtDialogHost host(*s.strings, *s.messages, files, parent);
    ShareBlock* share = s.engine->Share();
    if (!share) {
        host.ShowMessage(IDS_COMM_ERROR);   // no engine runs: nothing can be reached
        return true;
    }
    RegisterReaderDialogs(host, *s.strings);
    EngineRequestLink link(*s.engine);
    CDlgEdit624 logic(link, host, *share, s.dataFolder ? s.dataFolder() : std::string());
    {
        Edit624Dialog dlg(logic, *s.strings, parent, [engine = s.engine](bool on) { engine->SetMailboxesOnly(on); });
        dlg.exec();
    }
    return true;
}

} // namespace

ToolCommandRunner MakeToolCommandRunner(ToolCommandServices services)
{
    auto files = std::make_shared<QtFilePicker>();
    return [services, files](int id, QWidget* parent) {
        FilePicker& picker = services.files ? *services.files : *files;
        switch (id) {
        case ID_643E_649E_PARAMETERS: return RunReaderEditor(services, picker, parent);
        default: return false;
        }
    };
}
