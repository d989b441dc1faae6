#include "server/tools/fingerprint/CEdit624AlarmDialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

CEdit624AlarmDialog::CEdit624AlarmDialog(CEdit624Alarm& logic, const AppStrings& strings, QWidget* parent)
    : ToolDialog(logic, strings, parent), logic_(logic)
{
    auto* top = new QVBoxLayout(Body());
    auto* head = new QHBoxLayout;
    head->addWidget(new QLabel(DialogText(IDC_ALARM_DAY)));
    auto* day = Named(new QComboBox, IDC_ALARM_DAY);
    head->addWidget(day);
    head->addStretch();
    top->addLayout(head);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(DialogText("heading")), 0, 0);
    grid->addWidget(new QLabel(DialogText("time")), 0, 1);
    grid->addWidget(new QLabel(DialogText("duration")), 0, 2);
    for (int slot = 1; slot <= static_cast<int>(ALARM_SLOTS); ++slot) {
        if (slot <= 6) grid->addWidget(new QLabel(DialogText("row." + std::to_string(slot))), slot, 0);
        auto* time = Named(new QTimeEdit, IDC_ALARM_TIME0 + slot);
        time->setDisplayFormat("HH:mm");
        grid->addWidget(time, slot, 1);
        auto* duration = Named(new QLineEdit, IDC_ALARM_DURATION0 + slot);
        duration->setValidator(new QIntValidator(0, 999, duration));
        duration->setMaximumWidth(60);
        grid->addWidget(duration, slot, 2);
    }
    top->addLayout(grid);

    auto* buttons = new QHBoxLayout;
    auto* ok = Named(new QPushButton(DialogText(IDOK)), IDOK);
    auto* cancel = Named(new QPushButton(DialogText(IDCANCEL)), IDCANCEL);
    ok->setStyleSheet("background: rgb(255,147,139);");
    cancel->setStyleSheet("background: rgb(152,147,139);");
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    top->addLayout(buttons);

    connect(day, &QComboBox::activated, this, [this] { Handle([this] { logic_.OnDayChosen(); }); });
    connect(ok, &QPushButton::clicked, this, [this] {
        auto written = std::make_shared<bool>(false);
        RunRequests([this, written] { *written = logic_.OnOK(); }, static_cast<int>(ALARM_DAYS), [this, written] {
            if (*written) accept();
        });
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    logic_.OnInitDialog();
    PushControls();
}

void CEdit624AlarmDialog::StartReading()
{
    if (started_) return;
    started_ = true;
    RunRequests([this] { logic_.ReadDays(); }, static_cast<int>(ALARM_DAYS), [this] { logic_.ShowDay(); PushControls(); });
}

void CEdit624AlarmDialog::showEvent(QShowEvent* e)
{
    ToolDialog::showEvent(e);
    StartReading();
}
