#include "server/tools/fingerprint/CDlgReadyMsgDialog.h"

#include "platform/Cp950.h"

#include <QLineEdit>
#include <QValidator>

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
    ControlTable t;
    t.cells = {{ControlKind::Edit, IDC_READY_LINE1, 0, 0, 1, ""}, {ControlKind::Edit, IDC_READY_LINE2, 1, 0, 1, ""}};
    LayOut(t, {});
    auto* validator = new Cp950Validator(this);
    for (int id : {IDC_READY_LINE1, IDC_READY_LINE2}) {
        auto* line = static_cast<QLineEdit*>(Control(id));
        line->setValidator(validator);
        line->setMaxLength(static_cast<int>(STANDBY_LINE_CHARS));
        line->setMinimumWidth(260);
        line->setMaximumWidth(QWIDGETSIZE_MAX);
    }
    OkCancelRow([this] { return logic_.OnOK(); });
    logic_.OnInitDialog();
    PushControls();
}
