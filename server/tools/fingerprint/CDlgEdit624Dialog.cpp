#include "server/tools/fingerprint/CDlgEdit624Dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int PASSWORD_EDITS[] = {IDC_624_EDIT_PASSWORD, IDC_624_ARMING_PASSWORD, IDC_624_HELP_CODE1,
                                  IDC_624_HELP_CODE1 + 1, IDC_624_HELP_CODE1 + 2, IDC_624_HELP_CODE1 + 3};

bool IsPassword(int id)
{
    for (int p : PASSWORD_EDITS)
        if (p == id) return true;
    return false;
}

// The label beside an edit: its own control for the two limits, else none.
int LabelControl(int edit)
{
    return edit == IDC_624_RECORD_LIMIT ? IDC_624_LIMIT_LABEL : edit == IDC_624_ERROR_LIMIT ? IDC_624_ERRORS_LABEL : 0;
}

} // namespace

void CDlgEdit624Dialog::LiveProgress::Status(const std::string& text)
{
    QPointer<CDlgEdit624Dialog> d = &dlg_;
    QMetaObject::invokeMethod(
        &dlg_,
        [d, t = QString::fromStdString(text)] {
            if (auto* l = d ? qobject_cast<QLabel*>(d->Control(IDC_624_STATUS)) : nullptr) l->setText(t);
        },
        Qt::QueuedConnection);
}

void CDlgEdit624Dialog::LiveProgress::Progress(int done, int total)
{
    QPointer<CDlgEdit624Dialog> d = &dlg_;
    QMetaObject::invokeMethod(
        &dlg_,
        [d, done, total] {
            if (!d) return;
            d->templateBar_->setRange(0, total);
            d->templateBar_->setValue(std::min(done, total));
        },
        Qt::QueuedConnection);
}

CDlgEdit624Dialog::CDlgEdit624Dialog(CDlgEdit624& logic, const AppStrings& strings, QWidget* parent,
                             MailboxesOnlyGuard::Switch mailboxesOnly)
    : ToolDialog(logic, strings, parent), logic_(logic), live_(std::make_shared<LiveProgress>(*this))
{
    auto* top = new QVBoxLayout(Body());

    // The node choice and the version and status lines.
    auto* head = new QHBoxLayout;
    auto* nodes = Named(new QComboBox, IDC_624_NODE_CHOICE);
    head->addWidget(nodes);
    auto* version = Named(new QLabel, IDC_624_VERSION);
    auto* status = Named(new QLabel, IDC_624_STATUS);
    QFont bold = version->font();
    bold.setPixelSize(18);
    bold.setWeight(QFont::Black);
    bold.setItalic(true);
    for (QLabel* l : {version, status}) {
        l->setFont(bold);
        l->setAutoFillBackground(true);
        l->setMinimumWidth(220);
    }
    version->setStyleSheet("color: rgb(180,0,0); background: rgb(192,192,192);");
    status->setStyleSheet("color: rgb(180,180,0); background: rgb(192,192,192);");
    head->addWidget(version);
    head->addWidget(status, 1);
    top->addLayout(head);
    // The template transfers' bar under the status line: records x nodes, indexes, or nodes.
    templateBar_ = new QProgressBar;
    templateBar_->setObjectName("templateProgress");
    templateBar_->hide();
    top->addWidget(templateBar_);

    // The edits, two columns of label and edit.
    auto* edits = new QGridLayout;
    int row = 0, col = 0;
    for (const FpEdit& e : FP_EDITS) {
        if (e.control == IDC_624_USER_TO) continue;
        QString caption = DialogText(e.control);
        auto* label = new QLabel(caption);
        if (const int lc = LabelControl(e.control)) Named(label, lc);
        auto* edit = Named(new QLineEdit, e.control);
        edit->setValidator(new QIntValidator(0, static_cast<int>(e.max), edit));
        edit->setMaximumWidth(110);
        auto* cell = new QHBoxLayout;
        cell->addWidget(edit);
        if (IsPassword(e.control)) {
            edit->setEchoMode(QLineEdit::Password);
            auto* show = new QToolButton;
            show->setObjectName(QString("show%1").arg(e.control));
            show->setText(DialogText("show"));
            connect(show, &QToolButton::pressed, edit, [edit] { edit->setEchoMode(QLineEdit::Normal); });
            connect(show, &QToolButton::released, edit, [edit] { edit->setEchoMode(QLineEdit::Password); });
            cell->addWidget(show);
        }
        if (e.control == IDC_624_USER_FROM) {
            auto* to = Named(new QLineEdit, IDC_624_USER_TO);
            to->setValidator(new QIntValidator(0, 9999, to));
            to->setMaximumWidth(110);
            cell->addWidget(to);
        }
        cell->addStretch();
        edits->addWidget(label, row, col * 2);
        edits->addLayout(cell, row, col * 2 + 1);
        if (++col == 2) {
            col = 0;
            ++row;
        }
    }
    top->addLayout(edits);

    // The option flags' boxes, then the radio groups.
    auto* flags = new QGridLayout;
    int i = 0;
    for (const FpFlagBox& box : FP_FLAG_BOXES) {
        auto* check = Named(new QCheckBox(DialogText(box.control)), box.control);
        flags->addWidget(check, i / 4, i % 4);
        ++i;
    }
    top->addLayout(flags);

    auto* radios = new QHBoxLayout;
    auto addGroup = [&](int boxControl, const QString& caption, int first, int count) {
        auto* group = new QGroupBox(caption);
        if (boxControl) Named(group, boxControl);
        auto* l = new QVBoxLayout(group);
        auto* buttons = new QButtonGroup(group);
        for (int r = 0; r < count; ++r) {
            auto* radio = Named(new QRadioButton(DialogText(first + r)), first + r);
            buttons->addButton(radio);
            l->addWidget(radio);
        }
        radios->addWidget(group);
    };
    addGroup(IDC_624_READER_GROUP, DialogText(IDC_624_READER_GROUP), IDC_624_READER_WG, 2);
    addGroup(0, DialogText("group.1439"), IDC_624_PASSWORD_NUMBER, 2);
    addGroup(0, DialogText("group.1441"), IDC_624_TERMINAL_FIRST, 4);
    addGroup(0, DialogText("group.1454"), IDC_624_SCOPE_SINGLE, 2);
    top->addLayout(radios);

    // The buttons.
    auto* buttons = new QGridLayout;
    auto button = [&](int id, int r, int c) {
        auto* b = Named(new QPushButton(DialogText(id)), id);
        b->setAutoDefault(false);
        buttons->addWidget(b, r, c);
        return b;
    };
    QPushButton* read = button(IDC_624_READ, 0, 0);
    QPushButton* write = button(IDC_624_WRITE, 0, 1);
    QPushButton* clear = button(IDC_624_CLEAR, 0, 2);
    QPushButton* timed = button(IDC_624_TIMED, 0, 3);
    QPushButton* standby = button(IDC_624_STANDBY, 0, 4);
    QPushButton* download = button(IDC_624_DOWNLOAD, 1, 0);
    QPushButton* upload = button(IDC_624_UPLOAD, 1, 1);
    QPushButton* remove = button(IDC_624_DELETE, 1, 2);
    QPushButton* exit = button(IDC_624_EXIT, 1, 4);
    top->addLayout(buttons);

    // At most four requests for a read or a write, two for the standby lines.
    connect(read, &QPushButton::clicked, this, [this] { RunRequests([this] { logic_.OnRead(); }, 4); });
    connect(write, &QPushButton::clicked, this, [this] { RunRequests([this] { logic_.OnWrite(); }, 4); });
    connect(clear, &QPushButton::clicked, this, [this] { RunRequests([this] { logic_.OnClearRecords(); }, 1); });
    // The schedule's dialog runs its own requests.
    connect(timed, &QPushButton::clicked, this, [this] { Handle([this] { logic_.OnTimedDevice(); }); });
    connect(standby, &QPushButton::clicked, this,
            [this] { RunRequests([this] { logic_.OnStandbyMessage(); }, 2); });
    // The transfers run on the worker; the status line and the bar follow them live.
    logic_.SetTemplateServices(std::move(mailboxesOnly), live_.get());
    // A transfer in flight may still report until the worker is joined: the status line's
    // sink lives until then.
    AtEnd([&logic, live = live_] { logic.SetTemplateServices({}, nullptr); });
    auto transfer = [this](void (CDlgEdit624::*handler)()) {
        templateBar_->setRange(0, 0);
        templateBar_->setValue(0);
        templateBar_->show();
        RunRequests([logic = &logic_, handler] { (logic->*handler)(); }, 0);
    };
    connect(download, &QPushButton::clicked, this, [=] { transfer(&CDlgEdit624::OnDownloadTemplates); });
    connect(upload, &QPushButton::clicked, this, [=] { transfer(&CDlgEdit624::OnUploadTemplates); });
    connect(remove, &QPushButton::clicked, this, [=] { transfer(&CDlgEdit624::OnDeleteTemplates); });
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);

    logic_.OnInitDialog();
    PushControls();
}
