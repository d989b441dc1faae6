#include "server/tools/network/CMCUNODEDialog.h"

#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>

#include <map>

using namespace mcunode;

CMCUNODEDialog::CMCUNODEDialog(CMCUNODE& logic, const AppStrings& strings, QWidget* parent)
    : ToolDialog(logic, strings, parent), logic_(logic)
{
    using K = ControlKind;
    ControlTable t;
    t.cells = {{K::Combo, IDC_318, 0, 0, 2, "label318"}, {K::Edit, IDC_NODE_ID, 1, 0, 1, "nodeId"},
               {K::Combo, IDC_TYPE, 2, 0, 2, "type"}};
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
        t.cells.push_back({K::Edit, row.last, r, 0, 1, row.label});
        if (row.points) t.cells.push_back({K::Edit, row.points, r, 1, 1, "pps"});
        ++r;
    }
    // The clock is a section of its own: its narrow edits do not set the columns above.
    const int clock[] = {IDC_YEAR, IDC_MONTH, IDC_DAY, IDC_HOUR, IDC_MINUTE, IDC_SECOND};
    for (int i = 0; i < 6; ++i) t.cells.push_back({K::Edit, clock[i], r, i, 1, i == 0 ? "dateTime" : ""});
    t.cells.push_back({K::Label, IDC_WEEKDAY, r, 6, 1, ""});
    // The downloads' bar is 1304 (blocks), the runner's own shows activity only.
    struct Command {
        int id, row, column, total;
    };
    const Command commands[] = {{IDC_START_SCAN, 0, 0, 1},     {IDC_STOP_SCAN, 0, 1, 1}, {IDC_STOP_SEQUENCE, 0, 2, 1},
                                {IDC_CLEAR_MESSAGES, 1, 0, 1}, {IDC_TIME_SYNC, 1, 1, 2}, {IDC_DOWNLOAD_SCAN, 2, 0, 0},
                                {IDC_DOWNLOAD_SEQUENCE, 2, 1, 0}};
    std::map<int, int> totals;
    for (const Command& c : commands) {
        t.cells.push_back({K::Button, c.id, r + 1 + c.row, c.column});
        totals[c.id] = c.total;
    }
    t.cells.push_back({K::Progress, IDC_PROGRESS, r + 4, 0, 3});
    t.sections = {0, r, r + 1, r + 4};
    LayOut(t, [this, totals](int id) {
        const std::map<int, std::function<void()>> handlers = {
            {IDC_318, [this] { logic_.OnSelchange318(); }},
            {IDC_START_SCAN, [this] { logic_.OnStartScan(); }},
            {IDC_STOP_SCAN, [this] { logic_.OnStopScan(); }},
            {IDC_STOP_SEQUENCE, [this] { logic_.OnStopSequence(); }},
            {IDC_CLEAR_MESSAGES, [this] { logic_.OnClearMessages(); }},
            {IDC_TIME_SYNC, [this] { logic_.OnTimeSync(); }},
            {IDC_DOWNLOAD_SCAN, [this] { logic_.OnDownloadScanProgram(); }},
            {IDC_DOWNLOAD_SEQUENCE, [this] { logic_.OnDownloadSequenceProgram(); }}};
        if (auto it = handlers.find(id); it != handlers.end()) RunRequests(it->second, id == IDC_318 ? 2 : totals.at(id));
    });
    for (const Row& row : rows) Control(row.last)->setToolTip(Text(row.tip));
    for (const ControlCell& cell : t.cells)
        if (cell.kind == K::Edit) Control(cell.id)->setMaximumWidth(70);
    const auto digits = new QRegularExpressionValidator(QRegularExpression("[0-9]*"), this);
    for (int id : clock) {
        auto* e = static_cast<QLineEdit*>(Control(id));
        e->setMaximumWidth(id == IDC_YEAR ? 56 : 36);
        e->setValidator(digits);
    }
    bar_ = static_cast<QProgressBar*>(Control(IDC_PROGRESS));
    auto* write = OkRow(IDC_WRITE, DialogText(IDC_WRITE), IDC_LEAVE, DialogText(IDC_LEAVE));
    connect(write, &QPushButton::clicked, this, [this] { RunRequests([this] { logic_.OnOK(); }, 1); });

    ShowProgress(logic_.Progress(), bar_);
    PushControls();
    QTimer::singleShot(0, this, [this] { RunRequests([this] { logic_.OnInitDialog(); }, 2); });
}
