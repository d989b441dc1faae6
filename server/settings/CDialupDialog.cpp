#include "server/settings/CDialupDialog.h"

#include "server/settings/CDialup.h"
#include "server/dialogs/RequestLink.h"
#include "server/dialogs/QtDialogHost.h"
#include "server/dialogs/ToolWindow.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

CDialupDialog::CDialupDialog(CDialup& logic, const AppStrings& strings, QWidget* parent)
    : ToolDialog(logic, strings, parent), logic_(logic)
{
    setModal(false);
    auto* layout = new QVBoxLayout(Body());
    auto* grid = new QGridLayout;
    destination_ = Named(new QComboBox(Body()), IDC_DIAL_DESTINATION);
    destination_->setEditable(true);
    destination_->setInsertPolicy(QComboBox::NoInsert);
    destination_->setMinimumWidth(260);
    auto* plan = Named(new QComboBox(Body()), IDC_DIAL_PLAN);
    auto* phone = Named(new QLineEdit(Body()), IDC_DIAL_PHONE);
    grid->addWidget(new QLabel(DialogText("destination"), Body()), 0, 0);
    grid->addWidget(destination_, 0, 1);
    grid->addWidget(new QLabel(DialogText("plan"), Body()), 1, 0);
    grid->addWidget(plan, 1, 1);
    grid->addWidget(new QLabel(DialogText("phone"), Body()), 2, 0);
    grid->addWidget(phone, 2, 1);
    layout->addLayout(grid);

    auto* status = Named(new QLabel(Body()), IDC_DIAL_STATUS);
    status->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    status->setFrameShape(QFrame::StyledPanel);
    // Room for the three lines of a failed dial's text, measured as the label measures them.
    status->setText("X\nX\nX");
    status->setMinimumHeight(status->sizeHint().height());
    status->clear();
    layout->addWidget(status);

    auto* buttons = new QHBoxLayout;
    auto* connectButton = Named(new QPushButton(DialogText(IDC_DIAL_CONNECT), Body()), IDC_DIAL_CONNECT);
    auto* disconnect = Named(new QPushButton(DialogText(IDC_DIAL_DISCONNECT), Body()), IDC_DIAL_DISCONNECT);
    auto* add = Named(new QPushButton(DialogText(IDC_DIAL_ADD), Body()), IDC_DIAL_ADD);
    // Return belongs to the destination's edit field, never to a button.
    for (QPushButton* b : {connectButton, disconnect, add}) {
        b->setAutoDefault(false);
        b->setDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);

    connect(connectButton, &QPushButton::clicked, this, [this] { Run([this] { logic_.OnOK(); }); });
    connect(disconnect, &QPushButton::clicked, this, &CDialupDialog::reject);
    connect(add, &QPushButton::clicked, this, [this] { Run([this] { logic_.OnAddDestination(); }); });
    connect(destination_, &QComboBox::activated, this, [this] { Run([this] { logic_.OnSelectDestination(); }); });
    // A typed name that names an entry is selected by the combo itself (activated above).
    connect(destination_->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        const int i = destination_->currentIndex();
        if (i < 0 || destination_->itemText(i) != destination_->currentText())
            Run([this] { logic_.OnSelectDestination(); });
    });

    timer_ = new QTimer(this);
    timer_->setInterval(DIAL_TICK_MS);
    connect(timer_, &QTimer::timeout, this, &CDialupDialog::Tick);
    timer_->start();
    PushControls();
    PushDestination();
}

void CDialupDialog::reject()
{
    Run([this] { logic_.OnCancel(); });
}

void CDialupDialog::Tick()
{
    if (inHandler_) return;
    logic_.OnTimer();
    PushStatus();
}

void CDialupDialog::Run(const std::function<void()>& handler)
{
    if (inHandler_) return;
    inHandler_ = true;
    Handle([this, &handler] {
        PullDestination();
        handler();
    });
    PushDestination();
    inHandler_ = false;
}

void CDialupDialog::PullDestination()
{
    DialogControls& c = logic_.Controls();
    const QString text = destination_->currentText();
    const int i = destination_->currentIndex();
    c.SetText(IDC_DIAL_DESTINATION, text.toStdString());
    // Text typed over the entry: no entry is selected.
    c.SetValue(IDC_DIAL_DESTINATION, i >= 0 && destination_->itemText(i) == text ? i : -1);
}

void CDialupDialog::PushDestination()
{
    // Its entries and selection are pushed with the other controls; the typed text is its own.
    const DialogControls& c = logic_.Controls();
    QSignalBlocker block(destination_);
    destination_->setEditText(QString::fromStdString(c.Text(IDC_DIAL_DESTINATION)));
}

void CDialupDialog::PushStatus()
{
    if (auto* status = qobject_cast<QLabel*>(Control(IDC_DIAL_STATUS)))
        status->setText(QString::fromStdString(logic_.Controls().Text(IDC_DIAL_STATUS)));
}

namespace {

// What the window runs on, owned by it and gone after it (a child object of the dialog).
class DialupParts final : public QObject {
public:
    explicit DialupParts(const DialogCommandContext& c)
        : host(c.strings, c.messages, c.files, c.frame), link(c.engine),
          logic(link, host, c.strings, c.engine, c.engine.Dialup() ? *c.engine.Dialup() : noCall, c.mainWindow,
                c.profile)
    {
    }
    QtDialogHost host;
    EngineRequestLink link;
    NoDialupCall noCall;
    CDialup logic;
};

} // namespace

QWidget* OpenDialupWindow(const DialogCommandContext& c)
{
    auto parts = std::make_unique<DialupParts>(c);
    parts->logic.OnInitDialog();
    auto* dialog = new ToolWindow<CDialupDialog>(parts->logic, c.strings, c.frame);
    parts.release()->setParent(dialog);
    dialog->show();
    return dialog;
}
