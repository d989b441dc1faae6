#include "server/tools/fingerprint/CDlgEdit624Dialog.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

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

// Puts `beside` in the cell after `w`'s in the grid of `body` that holds `w`.
void PlaceBeside(QWidget* body, QWidget* w, QWidget* beside)
{
    for (QGridLayout* grid : body->findChildren<QGridLayout*>()) {
        const int at = grid->indexOf(w);
        if (at < 0) continue;
        int row = 0, column = 0, rows = 0, columns = 0;
        grid->getItemPosition(at, &row, &column, &rows, &columns);
        grid->addWidget(beside, row, column + columns);
        return;
    }
}

} // namespace

CDlgEdit624Dialog::CDlgEdit624Dialog(CDlgEdit624& logic, const AppStrings& strings, QWidget* parent,
                             MailboxesOnlyGuard::Switch mailboxesOnly)
    : ToolDialog(logic, strings, parent), logic_(logic)
{
    using K = ControlKind;
    ControlTable t;
    // The node choice and the version and status lines; under them the template transfers' bar.
    t.cells = {{K::Combo, IDC_624_NODE_CHOICE, 0, 0},
               {K::Label, IDC_624_VERSION, 0, 1},
               {K::Label, IDC_624_STATUS, 0, 2},
               {K::Progress, IDC_624_TEMPLATE_PROGRESS, 1, 0, 3}};
    // The edits, two columns of caption, edit and what goes beside it (the range's end, a
    // password's "show" button).
    std::vector<std::string> captions;
    captions.reserve(FP_EDITS.size());
    int row = 2;
    int col = 0;
    for (const FpEdit& e : FP_EDITS) {
        if (e.control == IDC_624_USER_TO) continue;
        const char* caption = captions.emplace_back(std::to_string(e.control)).c_str();
        const int label = LabelControl(e.control);
        t.cells.push_back({label ? K::Label : K::Caption, label, row, 3 * col, 1, caption});
        t.cells.push_back({K::Edit, e.control, row, 3 * col + 1, 1, ""});
        if (e.control == IDC_624_USER_FROM) t.cells.push_back({K::Edit, IDC_624_USER_TO, row, 3 * col + 2, 1, ""});
        if (++col == 2) {
            col = 0;
            ++row;
        }
    }
    if (col) ++row;
    const int flagsRow = row;
    // The option flags' boxes, four to a row.
    int i = 0;
    for (const FpFlagBox& box : FP_FLAG_BOXES) {
        t.cells.push_back({K::Check, box.control, flagsRow + i / 4, i % 4});
        ++i;
    }
    // The radio groups side by side, each a choice of its own.
    const int radiosRow = flagsRow + (i + 3) / 4;
    struct Group {
        const char* caption;
        int first;
        int count;
    };
    const Group groups[] = {{"1438", IDC_624_READER_WG, 2},
                            {"group.1439", IDC_624_PASSWORD_NUMBER, 2},
                            {"group.1441", IDC_624_TERMINAL_FIRST, 4},
                            {"group.1454", IDC_624_SCOPE_SINGLE, 2}};
    for (int g = 0; g < 4; ++g) {
        t.frames.push_back({radiosRow, g, 4, 1, groups[g].caption});
        t.AddRange(K::Radio, groups[g].first, groups[g].count, radiosRow, g, 1);
    }
    // The buttons.
    const int buttonsRow = radiosRow + 4;
    struct Button {
        int id, row, column;
    };
    const Button buttons[] = {{IDC_624_READ, 0, 0},     {IDC_624_WRITE, 0, 1},  {IDC_624_CLEAR, 0, 2},
                              {IDC_624_TIMED, 0, 3},    {IDC_624_STANDBY, 0, 4}, {IDC_624_DOWNLOAD, 1, 0},
                              {IDC_624_UPLOAD, 1, 1},   {IDC_624_DELETE, 1, 2}, {IDC_624_EXIT, 1, 4}};
    for (const Button& b : buttons) t.cells.push_back({K::Button, b.id, buttonsRow + b.row, b.column});
    t.sections = {0, 2, flagsRow, radiosRow, buttonsRow};

    auto transfer = [this](void (CDlgEdit624::*handler)()) {
        templateBar_->setRange(0, 0);
        templateBar_->setValue(0);
        templateBar_->show();
        RunRequests([logic = &logic_, handler] { (logic->*handler)(); }, 0);
    };
    LayOut(t, [this, transfer](int id) {
        switch (id) {
        // At most four requests for a read or a write, two for the standby lines.
        case IDC_624_READ: RunRequests([this] { logic_.OnRead(); }, 4); break;
        case IDC_624_WRITE: RunRequests([this] { logic_.OnWrite(); }, 4); break;
        case IDC_624_CLEAR: RunRequests([this] { logic_.OnClearRecords(); }, 1); break;
        // The schedule's dialog runs its own requests.
        case IDC_624_TIMED: Handle([this] { logic_.OnTimedDevice(); }); break;
        case IDC_624_STANDBY: RunRequests([this] { logic_.OnStandbyMessage(); }, 2); break;
        case IDC_624_DOWNLOAD: transfer(&CDlgEdit624::OnDownloadTemplates); break;
        case IDC_624_UPLOAD: transfer(&CDlgEdit624::OnUploadTemplates); break;
        case IDC_624_DELETE: transfer(&CDlgEdit624::OnDeleteTemplates); break;
        case IDC_624_EXIT: reject(); break;
        default: break;
        }
    });

    auto* version = static_cast<QLabel*>(Control(IDC_624_VERSION));
    auto* status = static_cast<QLabel*>(Control(IDC_624_STATUS));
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
    templateBar_ = static_cast<QProgressBar*>(Control(IDC_624_TEMPLATE_PROGRESS));
    templateBar_->hide();
    for (const FpEdit& e : FP_EDITS) {
        auto* edit = static_cast<QLineEdit*>(Control(e.control));
        edit->setValidator(new QIntValidator(0, static_cast<int>(e.max), edit));
        edit->setMaximumWidth(110);
        if (!IsPassword(e.control)) continue;
        // A button held down shows the password (a tool button the table does not make).
        edit->setEchoMode(QLineEdit::Password);
        auto* show = new QToolButton(Body());
        show->setObjectName(QString("show%1").arg(e.control));
        show->setText(DialogText("show"));
        connect(show, &QToolButton::pressed, edit, [edit] { edit->setEchoMode(QLineEdit::Normal); });
        connect(show, &QToolButton::released, edit, [edit] { edit->setEchoMode(QLineEdit::Password); });
        PlaceBeside(Body(), edit, show);
        setTabOrder(edit, show);
    }
    // The reader's frame is control 1438, which the logic enables with its radios.
    Named(static_cast<QGroupBox*>(Control(IDC_624_READER_WG)->parentWidget()), IDC_624_READER_GROUP);
    for (const Button& b : buttons) static_cast<QPushButton*>(Control(b.id))->setAutoDefault(false);

    // The transfers run on the worker; the status line and the bar follow them live.
    logic_.SetTemplateServices(std::move(mailboxesOnly));
    AtEnd([&logic] { logic.SetTemplateServices({}); });
    ShowProgress(logic_.Progress(), templateBar_, status);

    logic_.OnInitDialog();
    PushControls();
}
