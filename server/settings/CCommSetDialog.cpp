/*
 * Builds the communication settings window from a control table and connects it to CCommSet. The
 * slider and the folder button reach the logic as they are used, while the radios and the check
 * box are collected when OK runs OnOK. The widgets are adjusted after LayOut, which has to create
 * them before Control can find them.
 */
#include "server/settings/CCommSetDialog.h"
#include "server/dialogs/ToolWindow.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>

CCommSetDialog::CCommSetDialog(CCommSet& logic, const AppStrings& strings, QWidget* parent)
    : ToolDialog(logic, strings, parent), logic_(logic)
{
    using K = ControlKind;
    // Radio i sits in row i / 3, column i % 3: the modem, index 7, lands in row 2, column 1. Nine
    // radios fill rows 0 to 2, so the folder row is 3.
    ControlTable t;
    // The link radios three to a row, one choice.
    for (std::size_t i = 0; i < COMM_LINK_RADIOS.size(); ++i)
        t.cells.push_back({K::Radio, COMM_LINK_RADIOS[i], static_cast<int>(i) / 3, static_cast<int>(i) % 3});
    // The folder before its button in the tab order, though to its right.
    t.cells.insert(t.cells.end(), {{K::Edit, IDC_COMM_SERVER_FOLDER, 3, 1, 2},
                                   {K::Button, IDC_COMM_FOLDER_BUTTON, 3, 0},
                                   {K::Check, IDC_COMM_POLL_CHECK, 4, 0, 3},
                                   {K::Caption, IDC_COMM_INTERVAL_LABEL, 5, 0},
                                   {K::Slider, IDC_COMM_INTERVAL_SLIDER, 5, 1},
                                   {K::Label, IDC_COMM_INTERVAL_TEXT, 5, 2}});
    t.sections = {0, 3};
    LayOut(t, [this](int id) {
        if (id == IDC_COMM_INTERVAL_SLIDER) {
            const int v = static_cast<QSlider*>(Control(id))->value();
            Handle([this, v] { logic_.OnHScroll(v); });
        } else if (id == IDC_COMM_FOLDER_BUTTON) {
            Handle([this] { logic_.OnServerFolder(); });
        }
    });
    // Without a modem name the radio keeps the caption it already has.
    if (!logic_.Result().modemName.empty())
        static_cast<QRadioButton*>(Control(COMM_LINK_RADIOS[COMM_CHOICE_MODEM]))
            ->setText(QString::fromStdString(logic_.Result().modemName));
    auto* folder = static_cast<QLineEdit*>(Control(IDC_COMM_SERVER_FOLDER));
    folder->setReadOnly(true);
    folder->setMaximumWidth(QWIDGETSIZE_MAX);
    folder->setMinimumWidth(240);
    auto* slider = static_cast<QSlider*>(Control(IDC_COMM_INTERVAL_SLIDER));
    {
        // Only the operator's moves reach the logic, not the slider's start.
        const QSignalBlocker quiet(slider);
        slider->setRange(0, COMM_INTERVAL_POSITIONS);
        slider->setPageStep(10);
        slider->setSingleStep(1);
        slider->setTickInterval(5);
        slider->setTickPosition(QSlider::TicksBelow);
        // An interval of 8000 ms is position 80, shown at the end, 50. With signals blocked the
        // logic keeps 80, so OK without a move does not cut the interval to 5000 ms.
        slider->setValue(std::min(logic_.Result().intervalPosition, COMM_INTERVAL_POSITIONS));
    }

    OkCancelRow([this] {
        logic_.OnOK();
        return true;
    });
    PushControls();
}

bool RunCommSetDialog(CCommSet& logic, const AppStrings& strings, QWidget* parent)
{
    ToolWindow<CCommSetDialog> dialog(logic, strings, parent);
    return dialog.exec() == QDialog::Accepted;
}
