// The RCU dialogs offscreen: texts from the string tables, the pause boxes' colour and clicks,
// OK disabled after a failed read, and the commands opening them through the one dispatch.

#include "server/tools/rcu/CPauseRCUDialog.h"

#include "server/app/CommandIds.h"
#include "server/dialogs/QtDialogHost.h"
#include "server/commands/DialogCommandTable.h"
#include "server/dialogs/ToolWindow.h"
#include "tests/app/AppFakes.h"
#include "tests/support/RecordingFilePicker.h"
#include "tests/support/RecordingMessages.h"
#include "tests/support/ScriptedLink.h"
#include "tests/support/TestEnv.h"
#include "tests/support/WaitFor.h"
#include "tests/support/McuTestSupport.h"
#include "tests/support/QtPump.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTest>

using namespace std::chrono_literals;
using mcutest::Ack;
using mcutest::Reply;
using testsupport::ScriptedLink;

namespace {

// Widgets are found by object name, "id" followed by the number. findChild gives null unless a
// child has both that name and the type W, so the two must match the widget.
template <class W>
W* Find(QWidget& dlg, int id)
{
    return dlg.findChild<W*>(QString("id%1").arg(id));
}

// The host is built from strings, messages and files, so it has to stay declared after them.
struct RcuDialogFixture : ::testing::Test {
    testsupport::TestEnv env;
    ScriptedLink script;
    AppStrings strings;
    RecordingMessages messages;
    RecordingFilePicker files;
    QtDialogHost host{strings, messages, files, nullptr};
};

TEST_F(RcuDialogFixture, PauseBoxesShowTheMaskInRedAndOkWritesIt)
{
    using namespace pausercu;
    CPauseRCU logic(script, host, {9, 1});
    // The mask is 00 02 and 30 zeros, 32 bytes in all. It is scripted before the window exists, so
    // the read finds its reply however early it is sent.
    script.Expect("02 09 55", Reply(9, 0x03, "00 02 " + mcutest::Repeat(0, 30)));
    ToolWindow<CPauseRCUDialog> dlg(logic, strings, nullptr);
    dlg.show();
    // Both parts are needed: a script that is used up says the request went out, and a dialog no
    // longer busy says its boxes can be checked.
    auto idle = [&] { return script.Done() && !dlg.Busy(); };
    ASSERT_TRUE(PumpUntil(idle));
    EXPECT_EQ(dlg.windowTitle(), QString("PAUSE RCU NODE ON MCU"));
    auto* box9 = Find<QCheckBox>(dlg, IDC_FIRST_BOX + 8);   // RCU 9: byte 1, bit 1
    EXPECT_EQ(box9->text(), "009:STOP");
    EXPECT_TRUE(box9->isChecked());
    EXPECT_EQ(box9->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_TRUE(Find<QPushButton>(dlg, IDC_OK)->isEnabled());

    QTest::mouseClick(box9, Qt::LeftButton);
    EXPECT_EQ(box9->text(), "009:LINK");
    EXPECT_FALSE(box9->isChecked());
    EXPECT_EQ(box9->palette().color(QPalette::WindowText), QColor(0, 0, 0));

    // The click cleared the one set bit, so 32 zeros go out; without it the second byte would
    // still be 02.
    script.Expect("22 09 56 " + mcutest::Repeat(0, 32), Ack(9));
    QTest::mouseClick(Find<QPushButton>(dlg, IDC_OK), Qt::LeftButton);
    // Events are pumped until the window hides, and the outcome of the write is checked only after
    // that.
    ASSERT_TRUE(PumpUntil([&] { return !dlg.isVisible(); }));
    EXPECT_TRUE(script.Done());
    EXPECT_TRUE(dlg.Written());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

TEST_F(RcuDialogFixture, PauseOkIsDisabledAfterAFailedRead)
{
    using namespace pausercu;
    CPauseRCU logic(script, host, {9, 1});
    // A mask of 31 bytes, one short of the full 32, counts as a failed read.
    script.Expect("02 09 55", Reply(9, 0x03, mcutest::Repeat(0, 31)));
    ToolWindow<CPauseRCUDialog> dlg(logic, strings, nullptr);
    dlg.show();
    ASSERT_TRUE(PumpUntil([&] { return script.Done() && !dlg.Busy(); }));
    EXPECT_FALSE(Find<QPushButton>(dlg, IDC_OK)->isEnabled());
    EXPECT_FALSE(Find<QCheckBox>(dlg, IDC_FIRST_BOX)->isEnabled());
    // Leaving does not depend on a mask, so this button stays usable.
    EXPECT_TRUE(Find<QPushButton>(dlg, IDC_LEAVE)->isEnabled());
}

// The commands open their dialogs through the one dispatch (no 10990 notice); with no 318
// listed nothing is sent and nothing is shown.
TEST(RcuToolCommands, TheCommandsOpenTheirDialogs)
{
    testsupport::TestEnv env;
    appfakes::CallLog log;
    appfakes::FakeEngine engine(log);
    AppStrings strings;
    RecordingMessages messages;
    RecordingFilePicker files;
    platform::Profile profile{"537Server"};
    for (int id : {ID_PAUSE_RCU_SCAN, ID_RCU_NODE_SETTINGS}) {
        // Reset for each command, so that a true from the first cannot pass for the second.
        bool ran = false;
        const QString caption = CloseFirstModal([&] {
            ran = RunDialogCommand(id, {strings, engine, messages, files, profile, nullptr, {}, nullptr, nullptr, {}, {}});
        });
        EXPECT_TRUE(ran) << id;
        // The caption shows that a window did open, which the returned flag alone does not.
        EXPECT_FALSE(caption.isEmpty()) << id;
    }
    EXPECT_TRUE(messages.shown.isEmpty());
}

} // namespace
