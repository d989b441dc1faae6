#include "server/settings/McuPollDialog.h"
#include "server/dialogs/ToolWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

McuPollDialog::McuPollDialog(McuPoll& logic, const AppStrings& strings, QWidget* parent)
    : ToolDialog(logic, strings, parent), logic_(logic)
{
    auto* layout = new QVBoxLayout(Body());
    auto* top = new QHBoxLayout;
    auto* form = Named(new QComboBox(Body()), IDC_FORM_COMBO);
    auto* page = Named(new QComboBox(Body()), IDC_PAGE_COMBO);
    top->addWidget(new QLabel(DialogText("lanbase"), Body()));
    top->addWidget(form, 1);
    top->addWidget(new QLabel(DialogText(IDC_PAGE_LABEL), Body()));
    top->addWidget(page);
    layout->addLayout(top);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(DialogText("ip"), Body()), 0, 3);
    grid->addWidget(new QLabel(DialogText("port"), Body()), 0, 4);
    // Four octets 0..255 as typed so far; the logic refuses an incomplete one.
    const QRegularExpression address("^(\\d{0,3}(\\.\\d{0,3}){0,3})?$");
    for (int r = 0; r < MCU_POLL_ROWS; ++r) {
        auto* poll = Named(new QCheckBox(Body()), IDC_POLL_CHECK + r);
        auto* type = Named(new QComboBox(Body()), IDC_TYPE_COMBO + r);
        auto* tcp = Named(new QCheckBox(DialogText(IDC_TCP_CHECK), Body()), IDC_TCP_CHECK + r);
        auto* ip = Named(new QLineEdit(Body()), IDC_ADDRESS_EDIT + r);
        auto* port = Named(new QLineEdit(Body()), IDC_PORT_EDIT + r);
        type->setMinimumContentsLength(16);
        ip->setValidator(new QRegularExpressionValidator(address, ip));
        ip->setMinimumWidth(120);
        port->setMaxLength(5);
        port->setMaximumWidth(64);
        grid->addWidget(poll, r + 1, 0);
        grid->addWidget(type, r + 1, 1);
        grid->addWidget(tcp, r + 1, 2);
        grid->addWidget(ip, r + 1, 3);
        grid->addWidget(port, r + 1, 4);
    }
    layout->addLayout(grid);

    auto* ok = OkRow(IDOK, DialogText(IDOK), IDCANCEL, DialogText(IDCANCEL));
    ok->setDefault(true);

    connect(form, &QComboBox::activated, this, [this] { Run([this] { logic_.OnSelchangeNetworkForm(); }); });
    connect(page, &QComboBox::activated, this, [this] { Run([this] { logic_.OnSelchangePage(); }); });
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
    if (logic_.FocusControl() >= 0)
        if (QWidget* w = Control(logic_.FocusControl())) w->setFocus();
}

void McuPollDialog::Captions()
{
    for (int r = 0; r < MCU_POLL_ROWS; ++r)
        if (auto* box = qobject_cast<QCheckBox*>(Control(IDC_POLL_CHECK + r)))
            box->setText(QString::fromStdString(logic_.Controls().Text(IDC_POLL_CHECK + r)));
}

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
