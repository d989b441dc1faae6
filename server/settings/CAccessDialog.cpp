#include "server/settings/CAccessDialog.h"
#include "server/dialogs/ToolWindow.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CAccessDialog::CAccessDialog(CAccess& logic, const AppStrings& strings, QWidget* parent)
    : ToolDialog(logic, strings, parent), logic_(logic)
{
    auto* layout = new QVBoxLayout(Body());
    auto* grid = new QGridLayout;
    int row = 0;
    for (int id : {IDC_CONNECTION_VIEW_LEVEL, IDC_SETTINGS_LEVEL, IDC_RIGHTS_LEVEL}) {
        grid->addWidget(new QLabel(DialogText(id), Body()), row, 0);
        grid->addWidget(Named(new QComboBox(Body()), id), row, 1);
        ++row;
    }
    layout->addLayout(grid);
    auto* ok = OkRow(IDOK, DialogText(IDOK), IDCANCEL, DialogText(IDCANCEL));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] {
        Handle([this] { logic_.OnOK(); });
        accept();
    });
    PushControls();
}

bool RunAccessDialog(CAccess& logic, const AppStrings& strings, QWidget* parent)
{
    ToolWindow<CAccessDialog> dialog(logic, strings, parent);
    return dialog.exec() == QDialog::Accepted;
}
