#include "server/tools/rcu/CRcuNodeDialog.h"

#include <QPushButton>

using namespace rcunode;

CRcuNodeDialog::CRcuNodeDialog(CRcuNode& logic, const AppStrings& strings, QWidget* parent)
    : ToolDialog(logic, strings, parent), logic_(logic)
{
    using K = ControlKind;
    ControlTable t;
    t.cells = {{K::Combo, IDC_RCU, 0, 0, 1, "labelRcu"}, {K::Combo, IDC_318, 0, 1, 1, "label318"},
               {K::Label, IDC_TYPE, 1, 0},           {K::Edit, IDC_POINTS, 1, 1, 1, "pps"},
               {K::Edit, IDC_NODE, 1, 2, 1, "node"}};
    t.frames = {{1, 2, 1, 1, "groupChangeTo"}};
    // The eight channel modes (no handler), captioned by their channel number, four to a column.
    for (int k = 0; k < CHANNELS; ++k) t.cells.push_back({K::Combo, IDC_FIRST_MODE + k, 2 + k % 4, k / 4});
    t.cells.push_back({K::Edit, IDC_AVERAGE, 6, 0, 1, "1093"});
    t.cells.push_back({K::Edit, IDC_SCAN, 7, 0, 1, "1345"});
    t.cells.push_back({K::Button, IDC_READ, 7, 1});
    t.sections = {0, 2, 6};
    LayOut(t, [this](int id) {
        if (id == IDC_318) Run([this] { logic_.OnSelchange318(); });
        if (id == IDC_READ) Run([this] { logic_.OnRead(); });
    });
    for (int id : {IDC_POINTS, IDC_NODE, IDC_AVERAGE, IDC_SCAN}) Control(id)->setMaximumWidth(60);
    auto* write = OkRow(IDC_WRITE, DialogText(IDC_WRITE), IDC_LEAVE, DialogText(IDC_LEAVE));
    connect(write, &QPushButton::clicked, this, [this] { Run([this] { logic_.OnWrite(); }); });

    logic_.OnInitDialog();   // nothing is read yet
    PushControls();
}

void CRcuNodeDialog::Run(std::function<void()> handler)
{
    RunRequests(std::move(handler), 1, [this] {
        if (logic_.CloseRequested()) reject();
    });
}
