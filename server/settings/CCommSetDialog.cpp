#include "server/settings/CCommSetDialog.h"
#include "server/dialogs/ToolWindow.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>

CCommSetDialog::CCommSetDialog(CCommSet& logic, const AppStrings& strings, QWidget* parent)
    : ToolDialog(logic, strings, parent), logic_(logic)
{
    auto* layout = new QVBoxLayout(Body());
    auto* radios = new QGridLayout;
    auto* group = new QButtonGroup(this);
    for (std::size_t i = 0; i < COMM_LINK_RADIOS.size(); ++i) {
        const int id = COMM_LINK_RADIOS[i];
        const QString caption = static_cast<int>(i) == COMM_CHOICE_MODEM && !logic_.Result().modemName.empty()
                                    ? QString::fromStdString(logic_.Result().modemName)
                                    : DialogText(id);
        auto* radio = Named(new QRadioButton(caption, Body()), id);
        group->addButton(radio);
        radios->addWidget(radio, static_cast<int>(i) / 3, static_cast<int>(i) % 3);
    }
    layout->addLayout(radios);

    auto* folderRow = new QHBoxLayout;
    auto* folder = Named(new QLineEdit(Body()), IDC_COMM_SERVER_FOLDER);
    folder->setReadOnly(true);
    folder->setMinimumWidth(240);
    auto* folderButton = Named(new QPushButton(DialogText(IDC_COMM_FOLDER_BUTTON), Body()), IDC_COMM_FOLDER_BUTTON);
    folderRow->addWidget(folderButton);
    folderRow->addWidget(folder, 1);
    layout->addLayout(folderRow);

    layout->addWidget(Named(new QCheckBox(DialogText(IDC_COMM_POLL_CHECK), Body()), IDC_COMM_POLL_CHECK));

    auto* intervalRow = new QHBoxLayout;
    auto* slider = Named(new QSlider(Qt::Horizontal, Body()), IDC_COMM_INTERVAL_SLIDER);
    slider->setRange(0, COMM_INTERVAL_POSITIONS);
    slider->setPageStep(10);
    slider->setSingleStep(1);
    slider->setTickInterval(5);
    slider->setTickPosition(QSlider::TicksBelow);
    slider->setValue(std::min(logic_.Result().intervalPosition, COMM_INTERVAL_POSITIONS));
    intervalRow->addWidget(new QLabel(DialogText(IDC_COMM_INTERVAL_LABEL), Body()));
    intervalRow->addWidget(slider, 1);
    intervalRow->addWidget(Named(new QLabel(DialogText(IDC_COMM_INTERVAL_TEXT), Body()), IDC_COMM_INTERVAL_TEXT));
    layout->addLayout(intervalRow);

    auto* ok = OkRow(IDOK, DialogText(IDOK), IDCANCEL, DialogText(IDCANCEL));
    ok->setDefault(true);

    // Connected after the slider took its start, so only the operator's moves arrive.
    connect(slider, &QSlider::valueChanged, this, [this](int v) { Handle([this, v] { logic_.OnHScroll(v); }); });
    connect(folderButton, &QPushButton::clicked, this, [this] { Handle([this] { logic_.OnServerFolder(); }); });
    connect(ok, &QPushButton::clicked, this, [this] {
        Handle([this] { logic_.OnOK(); });
        accept();
    });
    PushControls();
}

bool RunCommSetDialog(CCommSet& logic, const AppStrings& strings, QWidget* parent)
{
    ToolWindow<CCommSetDialog> dialog(logic, strings, parent);
    return dialog.exec() == QDialog::Accepted;
}
