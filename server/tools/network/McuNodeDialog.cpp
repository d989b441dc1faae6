#include "server/tools/network/McuNodeDialog.h"

#include "server/dialogs/QtBarSink.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>

using namespace mcunode;

McuNodeDialog::McuNodeDialog(CMCUNODE& logic, const AppStrings& strings, QWidget* parent)
    : ToolDialog(logic, strings, parent), logic_(logic)
{
    auto* layout = new QVBoxLayout(Body());
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    auto label = [&](const char* part) { return new QLabel(DialogText(part), Body()); };
    auto edit = [&](int id, int tip = 0) {
        auto* e = Named(new QLineEdit(Body()), id);
        e->setMaximumWidth(70);
        if (tip) e->setToolTip(Text(tip));
        return e;
    };
    auto button = [&](int id, std::function<void()> handler, int total) {
        auto* b = Named(new QPushButton(DialogText(id), Body()), id);
        connect(b, &QPushButton::clicked, this, [this, handler = std::move(handler), total] { RunRequests(handler, total); });
        return b;
    };

    auto* combo318 = Named(new QComboBox(Body()), IDC_318);
    connect(combo318, &QComboBox::activated, this, [this] { RunRequests([this] { logic_.OnSelchange318(); }, 2); });
    grid->addWidget(label("label318"), 0, 0);
    grid->addWidget(combo318, 0, 1, 1, 2);
    grid->addWidget(label("nodeId"), 1, 0);
    grid->addWidget(edit(IDC_NODE_ID), 1, 1);
    grid->addWidget(label("type"), 2, 0);
    grid->addWidget(Named(new QComboBox(Body()), IDC_TYPE), 2, 1, 1, 2);
    struct Row {
        const char* label;
        int last;
        int tip;
        int points;
    };
    const Row rows[] = {{"digitalIo", IDC_LAST_DIGITAL_IO, IDS_TIP_LAST_DIGITAL_IO, IDC_DIGITAL_IO_POINTS},
                        {"analogIn", IDC_LAST_ANALOG_IN, IDS_TIP_LAST_ANALOG_IN, IDC_ANALOG_IN_POINTS},
                        {"analogOut", IDC_LAST_ANALOG_OUT, IDS_TIP_LAST_ANALOG_OUT, IDC_ANALOG_OUT_POINTS},
                        {"reader", IDC_LAST_READER, IDS_TIP_LAST_READER, 0}};
    int r = 3;
    for (const Row& row : rows) {
        grid->addWidget(label(row.label), r, 0);
        grid->addWidget(edit(row.last, row.tip), r, 1);
        if (row.points) {
            grid->addWidget(label("pps"), r, 2);
            grid->addWidget(edit(row.points), r, 3);
        }
        ++r;
    }

    auto* clock = new QHBoxLayout;
    const auto digits = new QRegularExpressionValidator(QRegularExpression("[0-9]*"), this);
    for (int id : {IDC_YEAR, IDC_MONTH, IDC_DAY, IDC_HOUR, IDC_MINUTE, IDC_SECOND}) {
        auto* e = edit(id);
        e->setMaximumWidth(id == IDC_YEAR ? 56 : 36);
        e->setValidator(digits);
        clock->addWidget(e);
    }
    clock->addWidget(Named(new QLabel(Body()), IDC_WEEKDAY));
    grid->addWidget(label("dateTime"), r, 0);
    grid->addLayout(clock, r, 1, 1, 3);

    auto* commands = new QGridLayout;
    layout->addLayout(commands);
    commands->addWidget(button(IDC_START_SCAN, [this] { logic_.OnStartScan(); }, 1), 0, 0);
    commands->addWidget(button(IDC_STOP_SCAN, [this] { logic_.OnStopScan(); }, 1), 0, 1);
    commands->addWidget(button(IDC_STOP_SEQUENCE, [this] { logic_.OnStopSequence(); }, 1), 0, 2);
    commands->addWidget(button(IDC_CLEAR_MESSAGES, [this] { logic_.OnClearMessages(); }, 1), 1, 0);
    commands->addWidget(button(IDC_TIME_SYNC, [this] { logic_.OnTimeSync(); }, 2), 1, 1);
    // The downloads' bar is 1304 (blocks), the runner's own shows activity only.
    commands->addWidget(button(IDC_DOWNLOAD_SCAN, [this] { logic_.OnDownloadScanProgram(); }, 0), 2, 0);
    commands->addWidget(button(IDC_DOWNLOAD_SEQUENCE, [this] { logic_.OnDownloadSequenceProgram(); }, 0), 2, 1);
    bar_ = Named(new QProgressBar(Body()), IDC_PROGRESS);
    bar_->setRange(0, 1);
    bar_->setValue(0);
    layout->addWidget(bar_);

    auto* bottom = new QHBoxLayout;
    layout->addLayout(bottom);
    bottom->addStretch(1);
    bottom->addWidget(button(IDC_WRITE, [this] { logic_.OnOK(); }, 1));
    auto* leave = Named(new QPushButton(DialogText(IDC_LEAVE), Body()), IDC_LEAVE);
    connect(leave, &QPushButton::clicked, this, &QDialog::reject);
    bottom->addWidget(leave);

    ShowProgress(logic_.Progress(), bar_);
    PushControls();
    QTimer::singleShot(0, this, [this] { RunRequests([this] { logic_.OnInitDialog(); }, 2); });
}

