#include "server/settings/CDialupDialog.h"

#include "server/settings/CDialup.h"
#include "server/dialogs/RequestLink.h"
#include "server/dialogs/QtDialogHost.h"
#include "server/dialogs/ToolWindow.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <memory>

CDialupDialog::CDialupDialog(CDialup& logic, const AppStrings& strings, QWidget* parent)
    : ToolDialog(logic, strings, parent), logic_(logic)
{
    setModal(false);
    using K = ControlKind;
    ControlTable t;
    // The form, the status text and the buttons each a section: the status is as wide as the
    // window, the buttons share the width evenly.
    t.cells = {{K::Combo, IDC_DIAL_DESTINATION, 0, 0, 1, "destination"}, {K::Combo, IDC_DIAL_PLAN, 1, 0, 1, "plan"},
               {K::Edit, IDC_DIAL_PHONE, 2, 0, 1, "phone"},         {K::Label, IDC_DIAL_STATUS, 3, 0},
               {K::Button, IDC_DIAL_CONNECT, 4, 0},                  {K::Button, IDC_DIAL_DISCONNECT, 4, 1},
               {K::Button, IDC_DIAL_ADD, 4, 2}};
    t.sections = {0, 3, 4};
    LayOut(t, [this](int id) {
        switch (id) {
        case IDC_DIAL_CONNECT: Run([this] { logic_.OnOK(); }); break;
        case IDC_DIAL_DISCONNECT: reject(); break;
        case IDC_DIAL_ADD: Run([this] { logic_.OnAddDestination(); }); break;
        case IDC_DIAL_DESTINATION: Run([this] { logic_.OnSelectDestination(); }); break;
        default: break;
        }
    });
    destination_ = static_cast<QComboBox*>(Control(IDC_DIAL_DESTINATION));
    destination_->setEditable(true);
    destination_->setInsertPolicy(QComboBox::NoInsert);
    destination_->setMinimumWidth(260);
    // Its edit field, made only now, takes the combo's place in the tab order.
    QWidget* previous = destination_->lineEdit();
    for (int id : {IDC_DIAL_PLAN, IDC_DIAL_PHONE, IDC_DIAL_CONNECT, IDC_DIAL_DISCONNECT, IDC_DIAL_ADD}) {
        setTabOrder(previous, Control(id));
        previous = Control(id);
    }
    Control(IDC_DIAL_PHONE)->setMaximumWidth(QWIDGETSIZE_MAX);

    auto* status = static_cast<QLabel*>(Control(IDC_DIAL_STATUS));
    status->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    status->setFrameShape(QFrame::StyledPanel);
    // Room for the three lines of a failed dial's text, measured as the label measures them.
    status->setText("X\nX\nX");
    status->setMinimumHeight(status->sizeHint().height());
    status->clear();

    // Return belongs to the destination's edit field, never to a button.
    for (int id : {IDC_DIAL_CONNECT, IDC_DIAL_DISCONNECT, IDC_DIAL_ADD}) {
        auto* b = static_cast<QPushButton*>(Control(id));
        b->setAutoDefault(false);
        b->setDefault(false);
    }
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
