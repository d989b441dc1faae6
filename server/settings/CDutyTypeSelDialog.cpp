#include "server/settings/CDutyTypeSelDialog.h"
#include "server/dialogs/ToolWindow.h"

#include <QPushButton>
#include <QTimeEdit>

CDutyTypeSelDialog::CDutyTypeSelDialog(CDutyTypeSel& logic, const AppStrings& strings, QWidget* parent)
    : ToolDialog(logic, strings, parent), logic_(logic)
{
    using K = ControlKind;
    ControlTable t;
    // The two choices side by side, each in its box; the times and the programs below.
    t.frames = {{0, 0, 4, 1, "method"}, {0, 1, 4, 1, "users"}};
    t.cells = {{K::Radio, IDC_DUTY_METHOD_FIRST_LAST, 0, 0}, {K::Radio, IDC_DUTY_METHOD_KEY, 1, 0}};
    int row = 0;
    for (int id : DUTY_USERS_RADIOS) t.cells.push_back({K::Radio, id, row++, 1});
    t.cells.insert(t.cells.end(), {{K::Caption, IDC_DUTY_DAY_CHANGE, 4, 0},
                                   {K::Time, IDC_DUTY_DAY_CHANGE, 4, 1},
                                   {K::Check, IDC_DUTY_CLOCK_CHECK, 5, 0, 3},
                                   {K::Caption, 0, 6, 0, 1, "sync"},
                                   {K::Time, IDC_DUTY_SYNC1, 6, 1},
                                   {K::Time, IDC_DUTY_SYNC2, 6, 2},
                                   {K::Check, IDC_DUTY_BACKUP_CHECK, 7, 0, 3},
                                   {K::Button, IDC_DUTY_BACKUP_FOLDER, 8, 0, 3},
                                   {K::Check, IDC_DUTY_CALL_PROCESS, 9, 0, 3},
                                   {K::Button, IDC_DUTY_CHILD_PROGRAM, 10, 0, 3},
                                   {K::Edit, IDC_DUTY_CHILD_PARAMETERS, 11, 0, 3}});
    t.sections = {0, 4};
    LayOut(t, [this](int id) {
        if (id == IDC_DUTY_BACKUP_FOLDER) Handle([this] { logic_.OnBackupFolder(); });
        else if (id == IDC_DUTY_CHILD_PROGRAM) Handle([this] { logic_.OnChildProgram(); });
        else return;
        Captions();
    });
    for (int id : {IDC_DUTY_DAY_CHANGE, IDC_DUTY_SYNC1, IDC_DUTY_SYNC2})
        static_cast<QTimeEdit*>(Control(id))->setDisplayFormat("HH:mm");
    Control(IDC_DUTY_CHILD_PARAMETERS)->setMaximumWidth(QWIDGETSIZE_MAX);
    backupFolder_ = static_cast<QPushButton*>(Control(IDC_DUTY_BACKUP_FOLDER));
    childProgram_ = static_cast<QPushButton*>(Control(IDC_DUTY_CHILD_PROGRAM));

    OkCancelRow([this] {
        logic_.OnOK();
        return true;
    });
    PushControls();
    Captions();
}

void CDutyTypeSelDialog::Captions()
{
    backupFolder_->setText(QString::fromStdString(logic_.Result().backupFolder));
    childProgram_->setText(QString::fromStdString(logic_.Result().childProcess));
}

bool RunDutyTypeSelDialog(CDutyTypeSel& logic, const AppStrings& strings, QWidget* parent)
{
    ToolWindow<CDutyTypeSelDialog> dialog(logic, strings, parent);
    return dialog.exec() == QDialog::Accepted;
}
