#include "server/tools/network/CMcu537Dialog.h"
#include "server/dialogs/ToolWindow.h"

#include <QLineEdit>
#include <QPushButton>

CMcu537Dialog::CMcu537Dialog(CMcu537& logic, const AppStrings& strings, QWidget* parent)
    : ToolDialog(logic, strings, parent), logic_(logic)
{
    using K = ControlKind;
    ControlTable t;
    t.cells = {{K::Combo, IDC_537_318_COMBO, 0, 0, 1, "318"},
               {K::Combo, IDC_537_KIND_COMBO, 1, 0, 1, "kind"},
               {K::Combo, IDC_537_RANGE_COMBO, 2, 0, 1, "range"}};
    for (int i = 0; i < MCU537_ENTRIES; ++i) t.cells.push_back({K::Edit, IDC_537_ENTRY + i, 3 + i / 4, i % 4, 1, ""});
    // Reset follows OK and Cancel: the row is the table's, a section of its own so that the
    // buttons do not set the entries' columns.
    const int row = 3 + MCU537_ENTRIES / 4;
    t.cells.push_back({K::Button, IDOK, row, 1});
    t.cells.push_back({K::Button, IDCANCEL, row, 2});
    t.cells.push_back({K::Button, IDC_537_RESET, row, 3});
    t.sections = {0, 3, row};
    LayOut(t, [this](int id) {
        switch (id) {
        case IDC_537_318_COMBO:
            Handle([this] { logic_.OnSelchange318(); });
            Refused();
            break;
        case IDC_537_RANGE_COMBO:
            Handle([this] { logic_.OnSelchangeRange(); });
            Refused();
            break;
        case IDC_537_KIND_COMBO: Handle([this] { logic_.OnSelchangeKind(); }); break;
        case IDC_537_RESET: Handle([this] { logic_.OnReset(); }); break;
        case IDCANCEL: reject(); break;
        case IDOK: {
            bool close = false;
            Handle([&] { close = logic_.OnOK(); });
            if (close)
                accept();
            else
                Refused();
            break;
        }
        }
    });
    for (int i = 0; i < MCU537_ENTRIES; ++i) {
        auto* edit = static_cast<QLineEdit*>(Control(IDC_537_ENTRY + i));
        edit->setMaxLength(3);
        edit->setMinimumWidth(48);
        edit->setMaximumWidth(QWIDGETSIZE_MAX);
    }
    static_cast<QPushButton*>(Control(IDOK))->setDefault(true);
    PushControls();
}

void CMcu537Dialog::Refused()
{
    if (logic_.FocusControl() < 0) return;
    if (QWidget* w = Control(logic_.FocusControl())) w->setFocus();
}

bool RunCMcu537Dialog(CMcu537& logic, const AppStrings& strings, QWidget* parent)
{
    ToolWindow<CMcu537Dialog> dialog(logic, strings, parent);
    return dialog.exec() == QDialog::Accepted;
}
