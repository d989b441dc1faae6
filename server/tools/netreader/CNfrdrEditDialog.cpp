#include "server/tools/netreader/CNfrdrEditDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>

using namespace nfrdr;

CNfrdrEditDialog::CNfrdrEditDialog(CNfrdrEdit& logic, const AppStrings& strings, QWidget* parent)
    : ToolDialog(logic, strings, parent), logic_(logic)
{
    auto* layout = new QVBoxLayout(Body());
    auto digits = [&](QLineEdit* e, int maxDigits) {
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QString("[0-9]{0,%1}").arg(maxDigits)), e));
        e->setMaxLength(maxDigits);
        e->setMaximumWidth(80);
        return e;
    };

    auto* top = new QGridLayout;
    layout->addLayout(top);
    top->addWidget(new QLabel(DialogText("label1114"), Body()), 0, 0);
    top->addWidget(Named(new QComboBox(Body()), IDC_NODE), 0, 1);
    top->addWidget(new QLabel(DialogText("label1115"), Body()), 0, 2);
    top->addWidget(Named(new QComboBox(Body()), IDC_DOOR), 0, 3);
    top->addWidget(Named(new QLabel(DialogText(IDC_318_LABEL), Body()), IDC_318_LABEL), 1, 0);
    top->addWidget(Named(new QComboBox(Body()), IDC_318), 1, 1);

    auto* middle = new QHBoxLayout;
    layout->addLayout(middle);
    auto* times = new QGridLayout;
    middle->addLayout(times);
    int row = 0;
    for (int id : {IDC_TIMES[NFRDR_DOOR_TIME], IDC_TIMES[NFRDR_BELL_TIME], IDC_TIMES[NFRDR_DEVICE_TIME],
                   IDC_TIMES[NFRDR_ARMING_DELAY], IDC_TIMES[NFRDR_ALARM_DELAY]}) {
        times->addWidget(new QLabel(DialogText(id), Body()), row, 0);
        times->addWidget(digits(Named(new QLineEdit(Body()), id), 3), row++, 1);
    }
    times->addWidget(new QLabel(DialogText(IDC_PASSWORD), Body()), row, 0);
    auto* password = digits(Named(new QLineEdit(Body()), IDC_PASSWORD), 5);
    password->setEchoMode(QLineEdit::Password);
    times->addWidget(password, row++, 1);
    times->addWidget(new QLabel(DialogText(IDC_OFFSET), Body()), row, 0);
    times->addWidget(digits(Named(new QLineEdit(Body()), IDC_OFFSET), 5), row++, 1);

    auto* options = new QVBoxLayout;
    middle->addLayout(options);
    for (int id : {IDC_MAIN_READER, IDC_PARKING, IDC_IN_OUT, IDC_REMOTE_ARMING, IDC_REMOTE_DEVICE, IDC_REMOTE_DOOR})
        options->addWidget(Named(new QCheckBox(DialogText(id), Body()), id));
    auto* doorSide = new QGroupBox(Body());
    auto* radios = new QHBoxLayout(doorSide);
    radios->addWidget(Named(new QRadioButton(DialogText(IDC_ENTRY), doorSide), IDC_ENTRY));
    radios->addWidget(Named(new QRadioButton(DialogText(IDC_EXIT), doorSide), IDC_EXIT));
    options->addWidget(doorSide);

    auto* switches = new QHBoxLayout;
    layout->addLayout(switches);
    for (int id : {IDC_DOOR_SWITCH, IDC_OUTPUT_SWITCH, IDC_ARMING_SWITCH}) {
        auto* button = Named(new QPushButton(DialogText(id), Body()), id);
        button->setCheckable(true);
        connect(button, &QPushButton::clicked, this, [this, button, id](bool checked) {
            button->setChecked(!checked);
            RunRequests([this, id] { Switch(id); }, SWITCH_REQUESTS);
        });
        switches->addWidget(button);
    }

    auto* buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    buttons->addStretch(1);
    auto* read = Named(new QPushButton(DialogText(IDC_READ), Body()), IDC_READ);
    connect(read, &QPushButton::clicked, this, [this] { RunRequests([this] { logic_.OnRead(); }, READ_REQUESTS); });
    buttons->addWidget(read);
    auto* write = Named(new QPushButton(DialogText(IDC_WRITE), Body()), IDC_WRITE);
    connect(write, &QPushButton::clicked, this, [this] { RunRequests([this] { logic_.OnWrite(); }, WRITE_REQUESTS); });
    buttons->addWidget(write);
    auto* leave = Named(new QPushButton(DialogText(IDC_LEAVE), Body()), IDC_LEAVE);
    connect(leave, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(leave);

    PushControls();
    QTimer::singleShot(0, this, [this] { RunRequests([this] { logic_.OnInitDialog(); }, 1); });
}

void CNfrdrEditDialog::Switch(int control)
{
    if (control == IDC_DOOR_SWITCH) logic_.OnDoor();
    else if (control == IDC_OUTPUT_SWITCH) logic_.OnOutput();
    else logic_.OnArming();
}
