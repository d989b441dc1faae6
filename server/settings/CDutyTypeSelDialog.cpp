#include "server/settings/CDutyTypeSelDialog.h"
#include "server/dialogs/ToolWindow.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <QVBoxLayout>

CDutyTypeSelDialog::CDutyTypeSelDialog(CDutyTypeSel& logic, const AppStrings& strings, QWidget* parent)
    : ToolDialog(logic, strings, parent), logic_(logic)
{
    auto* layout = new QVBoxLayout(Body());
    auto* groups = new QHBoxLayout;
    auto* method = new QGroupBox(DialogText("method"), Body());
    auto* methodLayout = new QVBoxLayout(method);
    auto* methodGroup = new QButtonGroup(this);
    for (int id : {IDC_DUTY_METHOD_FIRST_LAST, IDC_DUTY_METHOD_KEY}) {
        auto* radio = Named(new QRadioButton(DialogText(id), method), id);
        methodGroup->addButton(radio);
        methodLayout->addWidget(radio);
    }
    auto* users = new QGroupBox(DialogText("users"), Body());
    auto* usersLayout = new QVBoxLayout(users);
    auto* usersGroup = new QButtonGroup(this);
    for (int id : DUTY_USERS_RADIOS) {
        auto* radio = Named(new QRadioButton(DialogText(id), users), id);
        usersGroup->addButton(radio);
        usersLayout->addWidget(radio);
    }
    groups->addWidget(method);
    groups->addWidget(users);
    layout->addLayout(groups);

    auto picker = [this](int id) {
        auto* t = Named(new QTimeEdit(Body()), id);
        t->setDisplayFormat("HH:mm");
        return t;
    };
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(DialogText(IDC_DUTY_DAY_CHANGE), Body()), 0, 0);
    grid->addWidget(picker(IDC_DUTY_DAY_CHANGE), 0, 1);
    grid->addWidget(Named(new QCheckBox(DialogText(IDC_DUTY_CLOCK_CHECK), Body()), IDC_DUTY_CLOCK_CHECK), 1, 0, 1, 3);
    grid->addWidget(new QLabel(DialogText("sync"), Body()), 2, 0);
    grid->addWidget(picker(IDC_DUTY_SYNC1), 2, 1);
    grid->addWidget(picker(IDC_DUTY_SYNC2), 2, 2);
    grid->addWidget(Named(new QCheckBox(DialogText(IDC_DUTY_BACKUP_CHECK), Body()), IDC_DUTY_BACKUP_CHECK), 3, 0, 1, 3);
    backupFolder_ = Named(new QPushButton(Body()), IDC_DUTY_BACKUP_FOLDER);
    grid->addWidget(backupFolder_, 4, 0, 1, 3);
    grid->addWidget(Named(new QCheckBox(DialogText(IDC_DUTY_CALL_PROCESS), Body()), IDC_DUTY_CALL_PROCESS), 5, 0, 1, 3);
    childProgram_ = Named(new QPushButton(Body()), IDC_DUTY_CHILD_PROGRAM);
    grid->addWidget(childProgram_, 6, 0, 1, 3);
    grid->addWidget(new QLabel(DialogText(IDC_DUTY_CHILD_PARAMETERS), Body()), 7, 0);
    grid->addWidget(Named(new QLineEdit(Body()), IDC_DUTY_CHILD_PARAMETERS), 7, 1, 1, 2);
    layout->addLayout(grid);

    auto* ok = OkRow(IDOK, DialogText(IDOK), IDCANCEL, DialogText(IDCANCEL));
    ok->setDefault(true);

    connect(backupFolder_, &QPushButton::clicked, this, [this] {
        Handle([this] { logic_.OnBackupFolder(); });
        Captions();
    });
    connect(childProgram_, &QPushButton::clicked, this, [this] {
        Handle([this] { logic_.OnChildProgram(); });
        Captions();
    });
    connect(ok, &QPushButton::clicked, this, [this] {
        Handle([this] { logic_.OnOK(); });
        accept();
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
