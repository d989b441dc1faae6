// The kit's table builder offscreen: controls named and captioned from the table, tab order in
// table order, the handlers each control starts, sliders and labels bound both ways, the one
// confirming row, and frames with their radio choices.

#include "server/dialogs/ToolDialog.h"

#include "server/dialogs/ToolStrings.h"
#include "tests/support/RecordingDialogHost.h"
#include "tests/support/ScriptedLink.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>

namespace {

constexpr int DIALOG = 900;
enum { EDIT = 10, COMBO, CHECK, SLIDER, LABEL, BUTTON, OK, CANCEL };

class Logic final : public DialogLogic {
public:
    using DialogLogic::DialogLogic;
    int DialogId() const override { return DIALOG; }
};

class TableDialog final : public ToolDialog {
public:
    TableDialog(Logic& logic, const AppStrings& strings) : ToolDialog(logic, strings, nullptr)
    {
        ControlTable t;
        t.cells = {{ControlKind::Edit, EDIT, 0, 0},     {ControlKind::Combo, COMBO, 0, 1},
                   {ControlKind::Check, CHECK, 1, 0, 2}, {ControlKind::Slider, SLIDER, 2, 0},
                   {ControlKind::Label, LABEL, 3, 0},    {ControlKind::Button, BUTTON, 3, 1}};
        t.sections = {0, 2};
        LayOut(t, [this, &logic](int id) {
            Handle([&, id] {
                activated.push_back(id);
                if (id == SLIDER) logic.Controls().SetLabel(LABEL, std::to_string(logic.Controls().Value(SLIDER)));
            });
        });
        ok = OkRow(OK, "Write", CANCEL);
    }
    std::vector<int> activated;
    QPushButton* ok = nullptr;
};

AppStrings Strings()
{
    auto t = StringTable::Parse("PELOX-STRINGS 1\n"
                                "dialog.900.10=Edit caption\n"
                                "dialog.900.11=Combo caption\n"
                                "dialog.900.12=Check caption\n"
                                "dialog.900.14=Label caption\n"
                                "dialog.900.15=Button caption\n");
    return AppStrings(std::move(t));
}

struct LayoutTest : ::testing::Test {
    testsupport::ScriptedLink link;
    RecordingDialogHost host;
    AppStrings strings = Strings();
    Logic logic{link, host};
    TableDialog dialog{logic, strings};

    template <class W>
    W* Get(int id) { return dialog.findChild<W*>(QString("id%1").arg(id)); }
    QString CaptionBefore(QWidget* w)
    {
        // The caption sits in the grid cell left of its control.
        for (auto* grid : dialog.findChildren<QGridLayout*>()) {
            const int i = grid->indexOf(w);
            if (i < 0) continue;
            int row, col, rs, cs;
            grid->getItemPosition(i, &row, &col, &rs, &cs);
            if (col == 0) return {};
            auto* label = qobject_cast<QLabel*>(grid->itemAtPosition(row, col - 1)->widget());
            return label ? label->text() : QString();
        }
        return "<not in a grid>";
    }
};

TEST_F(LayoutTest, NamesCaptionsAndTabOrderComeFromTheTable)
{
    auto* edit = Get<QLineEdit>(EDIT);
    auto* combo = Get<QComboBox>(COMBO);
    auto* check = Get<QCheckBox>(CHECK);
    auto* slider = Get<QSlider>(SLIDER);
    auto* label = Get<QLabel>(LABEL);
    auto* button = Get<QPushButton>(BUTTON);
    ASSERT_TRUE(edit && combo && check && slider && label && button);
    EXPECT_EQ(CaptionBefore(edit), "Edit caption");
    EXPECT_EQ(CaptionBefore(combo), "Combo caption");
    EXPECT_EQ(check->text(), "Check caption");
    EXPECT_EQ(label->text(), "Label caption");
    EXPECT_EQ(button->text(), "Button caption");
    // Each section is a grid of its own.
    EXPECT_EQ(dialog.findChildren<QGridLayout*>().size(), 2);

    std::vector<QWidget*> order{edit, combo, check, slider, button, dialog.ok, Get<QPushButton>(CANCEL)};
    for (std::size_t i = 0; i + 1 < order.size(); ++i) {
        QWidget* next = order[i]->nextInFocusChain();
        while (next && !(next->focusPolicy() & Qt::TabFocus)) next = next->nextInFocusChain();
        EXPECT_EQ(next, order[i + 1]) << "after " << order[i]->objectName().toStdString();
    }
}

TEST_F(LayoutTest, ControlsStartTheirHandlersAndAreBoundBothWays)
{
    logic.Controls().SetItems(COMBO, {"a", "b", "c"});
    logic.Controls().SetValue(SLIDER, 5);
    logic.Controls().SetText(EDIT, "42");
    dialog.PushControls();
    auto* combo = Get<QComboBox>(COMBO);
    auto* slider = Get<QSlider>(SLIDER);
    EXPECT_EQ(combo->count(), 3);
    EXPECT_EQ(slider->value(), 5);
    EXPECT_EQ(Get<QLineEdit>(EDIT)->text(), "42");
    EXPECT_TRUE(dialog.activated.empty()) << "a value set by code runs no handler";

    combo->setCurrentIndex(2);   // by code: no activated
    EXPECT_TRUE(dialog.activated.empty());
    emit combo->activated(2);
    EXPECT_EQ(logic.Controls().Value(COMBO), 2);

    slider->setValue(17);
    EXPECT_EQ(logic.Controls().Value(SLIDER), 17);
    EXPECT_EQ(Get<QLabel>(LABEL)->text(), "17") << "a label the logic sets follows after the handler";

    Get<QCheckBox>(CHECK)->click();
    EXPECT_TRUE(logic.Controls().Checked(CHECK));
    Get<QPushButton>(BUTTON)->click();
    EXPECT_EQ(dialog.activated, (std::vector<int>{COMBO, SLIDER, CHECK, BUTTON}));
}

TEST_F(LayoutTest, TheConfirmingRowWritesAndCancelRejects)
{
    EXPECT_EQ(dialog.ok->text(), "Write");
    auto* cancel = Get<QPushButton>(CANCEL);
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->text(), QString::fromStdString(strings.Get(IDS_CANCEL)));
    QSignalSpy rejected(&dialog, &QDialog::rejected);
    cancel->click();
    EXPECT_EQ(rejected.count(), 1);
    EXPECT_TRUE(dialog.activated.empty());
}

enum { SPIN = 20, FIRST_A, FIRST_B, SECOND_A, SECOND_B, LOOSE_A, LOOSE_B };

// Two framed pairs side by side, a spin box, and a pair outside any frame.
class FramedDialog final : public ToolDialog {
public:
    FramedDialog(Logic& logic, const AppStrings& strings) : ToolDialog(logic, strings, nullptr)
    {
        using K = ControlKind;
        ControlTable t;
        t.cells = {{K::Spin, SPIN, 0, 0},      {K::Radio, FIRST_A, 1, 0},  {K::Radio, FIRST_B, 2, 0},
                   {K::Radio, SECOND_A, 1, 1}, {K::Radio, SECOND_B, 2, 1}, {K::Radio, LOOSE_A, 3, 0},
                   {K::Radio, LOOSE_B, 3, 1}};
        t.frames = {{1, 0, 2, 1, "first"}, {1, 1, 2, 1, "second"}};
        LayOut(t, [this](int id) { Handle([this, id] { activated.push_back(id); }); });
    }
    std::vector<int> activated;
};

TEST(LayoutFrames, FramesHoldTheirChoicesAndSpinBoxesAreBound)
{
    testsupport::ScriptedLink link;
    RecordingDialogHost host;
    auto table = StringTable::Parse("PELOX-STRINGS 1\n"
                                    "dialog.900.first=First group\n"
                                    "dialog.900.second=Second group\n"
                                    "dialog.900.21=A\n");
    AppStrings strings(std::move(table));
    Logic logic{link, host};
    FramedDialog dialog{logic, strings};
    auto radio = [&](int id) { return dialog.findChild<QRadioButton*>(QString("id%1").arg(id)); };
    for (int id = FIRST_A; id <= LOOSE_B; ++id) ASSERT_NE(radio(id), nullptr) << id;

    auto* first = qobject_cast<QGroupBox*>(radio(FIRST_A)->parentWidget());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->title(), "First group");
    EXPECT_EQ(radio(FIRST_B)->parentWidget(), first);
    EXPECT_EQ(qobject_cast<QGroupBox*>(radio(SECOND_A)->parentWidget())->title(), "Second group");
    EXPECT_EQ(radio(FIRST_A)->text(), "A");

    // Each frame is one choice, and the loose pair another.
    radio(FIRST_A)->click();
    radio(SECOND_B)->click();
    radio(LOOSE_A)->click();
    radio(FIRST_B)->click();
    EXPECT_FALSE(logic.Controls().Checked(FIRST_A));
    EXPECT_TRUE(logic.Controls().Checked(FIRST_B));
    EXPECT_TRUE(logic.Controls().Checked(SECOND_B));
    EXPECT_TRUE(logic.Controls().Checked(LOOSE_A));
    EXPECT_EQ(dialog.activated, (std::vector<int>{FIRST_A, SECOND_B, LOOSE_A, FIRST_B}));

    // The logic may clear a choice entirely.
    logic.Controls().SetChecked(FIRST_B, false);
    dialog.PushControls();
    EXPECT_FALSE(radio(FIRST_A)->isChecked());
    EXPECT_FALSE(radio(FIRST_B)->isChecked());

    auto* spin = dialog.findChild<QSpinBox*>(QString("id%1").arg(SPIN));
    ASSERT_NE(spin, nullptr);
    spin->setRange(0, 255);
    logic.Controls().SetValue(SPIN, 7);
    dialog.PushControls();
    EXPECT_EQ(spin->value(), 7);
    dialog.activated.clear();
    spin->setValue(9);
    EXPECT_EQ(logic.Controls().Value(SPIN), 9);
    EXPECT_EQ(dialog.activated, std::vector<int>{SPIN});
}

} // namespace
