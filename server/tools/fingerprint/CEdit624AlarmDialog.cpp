#include "server/tools/fingerprint/CEdit624AlarmDialog.h"

#include <QIntValidator>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>

CEdit624AlarmDialog::CEdit624AlarmDialog(CEdit624Alarm& logic, const AppStrings& strings, QWidget* parent)
    : ToolDialog(logic, strings, parent), logic_(logic)
{
    using K = ControlKind;
    static const char* const rowCaptions[] = {"row.1", "row.2", "row.3", "row.4", "row.5", "row.6"};
    ControlTable t;
    t.cells = {{K::Combo, IDC_ALARM_DAY, 0, 0},
               {K::Caption, 0, 1, 0, 1, "heading"},
               {K::Caption, 0, 1, 1, 1, "time"},
               {K::Caption, 0, 1, 2, 1, "duration"}};
    for (int slot = 1; slot <= static_cast<int>(ALARM_SLOTS); ++slot) {
        if (slot <= 6) t.cells.push_back({K::Caption, 0, 1 + slot, 0, 1, rowCaptions[slot - 1]});
        t.cells.push_back({K::Time, IDC_ALARM_TIME0 + slot, 1 + slot, 1});
        t.cells.push_back({K::Edit, IDC_ALARM_DURATION0 + slot, 1 + slot, 2, 1, ""});
    }
    t.sections = {0, 1};
    LayOut(t, [this](int id) {
        if (id == IDC_ALARM_DAY) Handle([this] { logic_.OnDayChosen(); });
    });
    for (int slot = 1; slot <= static_cast<int>(ALARM_SLOTS); ++slot) {
        static_cast<QTimeEdit*>(Control(IDC_ALARM_TIME0 + slot))->setDisplayFormat("HH:mm");
        auto* duration = static_cast<QLineEdit*>(Control(IDC_ALARM_DURATION0 + slot));
        duration->setValidator(new QIntValidator(0, 999, duration));
        duration->setMaximumWidth(60);
    }
    auto* ok = OkRow(IDOK, DialogText(IDOK), IDCANCEL, DialogText(IDCANCEL));
    auto* cancel = static_cast<QPushButton*>(Control(IDCANCEL));
    ok->setStyleSheet("background: rgb(255,147,139);");
    cancel->setStyleSheet("background: rgb(152,147,139);");

    connect(ok, &QPushButton::clicked, this, [this] {
        auto written = std::make_shared<bool>(false);
        RunRequests([this, written] { *written = logic_.OnOK(); }, static_cast<int>(ALARM_DAYS), [this, written] {
            if (*written) accept();
        });
    });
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
