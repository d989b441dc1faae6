#include "server/settings/McuPollDialog.h"
#include "server/dialogs/ToolWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include <string>

McuPollDialog::McuPollDialog(McuPoll& logic, const AppStrings& strings, QWidget* parent)
    : ToolDialog(logic, strings, parent), logic_(logic)
{
    using K = ControlKind;
    ControlTable t;
    const std::string pageCaption = std::to_string(IDC_PAGE_LABEL);   // keyed by its label's id
    t.cells = {{K::Combo, IDC_FORM_COMBO, 0, 0, 1, "lanbase"},
               {K::Combo, IDC_PAGE_COMBO, 0, 1, 1, pageCaption.c_str()},
               {K::Caption, 0, 1, 3, 1, "ip"},
               {K::Caption, 0, 1, 4, 1, "port"}};
    // The poll boxes' captions are the rows' node numbers (Captions); the "IP" boxes share one.
    const std::string tcpCaption = std::to_string(IDC_TCP_CHECK);
    for (int r = 0; r < MCU_POLL_ROWS; ++r) {
        const int row = 2 + r;
        t.cells.insert(t.cells.end(), {{K::Check, IDC_POLL_CHECK + r, row, 0},
                                       {K::Combo, IDC_TYPE_COMBO + r, row, 1},
                                       {K::Check, IDC_TCP_CHECK + r, row, 2, 1, tcpCaption.c_str()},
                                       {K::Edit, IDC_ADDRESS_EDIT + r, row, 3},
                                       {K::Edit, IDC_PORT_EDIT + r, row, 4}});
    }
    t.sections = {0, 1};
    LayOut(t, [this](int id) {
        if (id == IDC_FORM_COMBO) Run([this] { logic_.OnSelchangeNetworkForm(); });
        else if (id == IDC_PAGE_COMBO) Run([this] { logic_.OnSelchangePage(); });
    });
    // Four octets 0..255 as typed so far; the logic refuses an incomplete one.
    const QRegularExpression address("^(\\d{0,3}(\\.\\d{0,3}){0,3})?$");
    for (int r = 0; r < MCU_POLL_ROWS; ++r) {
        static_cast<QComboBox*>(Control(IDC_TYPE_COMBO + r))->setMinimumContentsLength(16);
        auto* ip = static_cast<QLineEdit*>(Control(IDC_ADDRESS_EDIT + r));
        ip->setValidator(new QRegularExpressionValidator(address, ip));
        ip->setMaximumWidth(QWIDGETSIZE_MAX);
        ip->setMinimumWidth(120);
        auto* port = static_cast<QLineEdit*>(Control(IDC_PORT_EDIT + r));
        port->setMaxLength(5);
        port->setMaximumWidth(64);
    }

    auto* ok = OkRow(IDOK, DialogText(IDOK), IDCANCEL, DialogText(IDCANCEL));
    ok->setDefault(true);

    connect(ok, &QPushButton::clicked, this, [this] {
        bool close = false;
        Run([&] { close = logic_.OnOK(); });
        if (close) accept();
    });
    PushControls();
    Captions();
}

void McuPollDialog::Run(const std::function<void()>& handler)
{
    Handle(handler);
    Captions();
    // Done last, once the handler and any message it showed are over. -1 leaves the focus where it
    // is.
    if (logic_.FocusControl() >= 0)
        if (QWidget* w = Control(logic_.FocusControl())) w->setFocus();
}

// The numbers change with the page: row 3 of page 2 reads "019".
void McuPollDialog::Captions()
{
    for (int r = 0; r < MCU_POLL_ROWS; ++r)
        if (auto* box = qobject_cast<QCheckBox*>(Control(IDC_POLL_CHECK + r)))
            box->setText(QString::fromStdString(logic_.Controls().Text(IDC_POLL_CHECK + r)));
}

// The logic gives pollSuspend back before the base class ends the dialog.
void McuPollDialog::reject()
{
    logic_.OnCancel();
    ToolDialog::reject();
}

bool RunMcuPollDialog(McuPoll& logic, const AppStrings& strings, QWidget* parent)
{
    ToolWindow<McuPollDialog> dialog(logic, strings, parent);
    return dialog.exec() == QDialog::Accepted;
}
