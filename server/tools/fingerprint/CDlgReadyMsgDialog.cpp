#include "server/tools/fingerprint/CDlgReadyMsgDialog.h"

#include "platform/Cp950.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QValidator>
#include <QVBoxLayout>

namespace {

// Refuses any text with a character CP950 lacks.
class Cp950Validator final : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override
    {
        return platform::Utf8ToCp950Strict(input.toStdString()) ? Acceptable : Invalid;
    }
};

} // namespace

CDlgReadyMsgDialog::CDlgReadyMsgDialog(CDlgReadyMsg& logic, const AppStrings& strings, QWidget* parent)
    : ToolDialog(logic, strings, parent), logic_(logic)
{
    auto* top = new QVBoxLayout(Body());
    auto* validator = new Cp950Validator(this);
    for (int id : {IDC_READY_LINE1, IDC_READY_LINE2}) {
        auto* line = Named(new QLineEdit, id);
        line->setValidator(validator);
        line->setMaxLength(static_cast<int>(STANDBY_LINE_CHARS));
        line->setMinimumWidth(260);
        top->addWidget(line);
    }
    auto* buttons = new QHBoxLayout;
    auto* ok = Named(new QPushButton(DialogText(IDOK)), IDOK);
    auto* cancel = Named(new QPushButton(DialogText(IDCANCEL)), IDCANCEL);
    ok->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    top->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, [this] {
        bool taken = false;
        Handle([&] { taken = logic_.OnOK(); });
        if (taken) accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    logic_.OnInitDialog();
    PushControls();
}
