#include "server/tools/netreader/CNfrdrEditDialog.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>

using namespace nfrdr;

CNfrdrEditDialog::CNfrdrEditDialog(CNfrdrEdit& logic, const AppStrings& strings, QWidget* parent)
    : ToolDialog(logic, strings, parent), logic_(logic)
{
    using K = ControlKind;
    ControlTable t;
    // The 318's caption is a control of its own (the logic greys it with the combo): a row of
    // its own, so that it does not set the columns of the 316's.
    t.cells = {{K::Combo, IDC_NODE, 0, 0, 1, "label1114"}, {K::Combo, IDC_DOOR, 0, 1, 1, "label1115"},
               {K::Label, IDC_318_LABEL, 1, 0},            {K::Combo, IDC_318, 1, 1, 1, ""}};
    int row = 2;
    const int edits[] = {IDC_TIMES[NFRDR_DOOR_TIME],    IDC_TIMES[NFRDR_BELL_TIME],  IDC_TIMES[NFRDR_DEVICE_TIME],
                         IDC_TIMES[NFRDR_ARMING_DELAY], IDC_TIMES[NFRDR_ALARM_DELAY], IDC_PASSWORD,
                         IDC_OFFSET};
    for (int id : edits) t.cells.push_back({K::Edit, id, row++, 0});
    row = 2;
    for (int id : {IDC_MAIN_READER, IDC_PARKING, IDC_IN_OUT, IDC_REMOTE_ARMING, IDC_REMOTE_DEVICE, IDC_REMOTE_DOOR})
        t.cells.push_back({K::Check, id, row++, 1, 2});
    t.cells.push_back({K::Radio, IDC_ENTRY, row, 1});
    t.cells.push_back({K::Radio, IDC_EXIT, row, 2});
    t.frames.push_back({row, 1, 1, 2, ""});
    const int switches[] = {IDC_DOOR_SWITCH, IDC_OUTPUT_SWITCH, IDC_ARMING_SWITCH};
    for (int i = 0; i < 3; ++i) t.cells.push_back({K::Button, switches[i], 9, i});
    const int buttons[] = {IDC_READ, IDC_WRITE, IDC_LEAVE};
    for (int i = 0; i < 3; ++i) t.cells.push_back({K::Button, buttons[i], 10, i});
    t.sections = {0, 1, 2, 9, 10};
    LayOut(t, [this](int id) {
        if (id == IDC_READ) RunRequests([this] { logic_.OnRead(); }, READ_REQUESTS);
        else if (id == IDC_WRITE) RunRequests([this] { logic_.OnWrite(); }, WRITE_REQUESTS);
        else if (id == IDC_LEAVE) reject();
        else if (id == IDC_DOOR_SWITCH || id == IDC_OUTPUT_SWITCH || id == IDC_ARMING_SWITCH) {
            auto* button = static_cast<QPushButton*>(Control(id));
            button->setChecked(!button->isChecked());
            RunRequests([this, id] { Switch(id); }, SWITCH_REQUESTS);
        }
    });
    for (int id : edits) {
        auto* e = static_cast<QLineEdit*>(Control(id));
        const int maxDigits = id == IDC_PASSWORD || id == IDC_OFFSET ? 5 : 3;
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QString("[0-9]{0,%1}").arg(maxDigits)), e));
        e->setMaxLength(maxDigits);
    }
    static_cast<QLineEdit*>(Control(IDC_PASSWORD))->setEchoMode(QLineEdit::Password);
    for (int id : switches) static_cast<QPushButton*>(Control(id))->setCheckable(true);

    PushControls();
    QTimer::singleShot(0, this, [this] { RunRequests([this] { logic_.OnInitDialog(); }, 1); });
}

void CNfrdrEditDialog::Switch(int control)
{
    if (control == IDC_DOOR_SWITCH) logic_.OnDoor();
    else if (control == IDC_OUTPUT_SWITCH) logic_.OnOutput();
    else logic_.OnArming();
}
