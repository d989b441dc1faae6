// The network-reader editor offscreen: its texts from the string tables, the masked five-digit
// password, a switch that takes its look back at once and shows what the status read says,
// and the command opening the dialog.

#include "server/tools/netreader/CNfrdrEditDialog.h"

#include "protocol/NetworkForm.h"
#include "server/app/CommandIds.h"
#include "server/dialogs/QtDialogHost.h"
#include "server/commands/DialogCommandTable.h"
#include "server/dialogs/ToolWindow.h"
#include "tests/app/AppFakes.h"
#include "tests/support/RecordingFilePicker.h"
#include "tests/support/RecordingMessages.h"
#include "tests/support/ScriptedLink.h"
#include "tests/support/TestEnv.h"
#include "tests/support/McuTestSupport.h"
#include "tests/support/QtPump.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace nfrdr;
using mcutest::Reply;
using testsupport::ScriptedLink;

namespace {

template <class W>
W* Find(QWidget& dlg, int id)
{
    return dlg.findChild<W*>(QString("id%1").arg(id));
}

const std::string PARAMS = "00 0C 07 03 91 01 F4 01 2C 00 C8 03 E8 00 32 12 34 " + mcutest::Repeat(0, 13) + " 01 23 40";

struct NfrdrDialogFixture : ::testing::Test {
    testsupport::TestEnv env;
    ScriptedLink script;
    AppStrings strings;
    RecordingMessages messages;
    RecordingFilePicker files;
    QtDialogHost host{strings, messages, files, nullptr};
    CNfrdrEdit logic{script, host, [] { return NET_FORM_2; }};
    ToolWindow<CNfrdrEditDialog> dlg{logic, strings, nullptr};

    void SetUp() override
    {
        dlg.show();
        ASSERT_TRUE(PumpUntil([&] { return !dlg.Busy() && Find<QComboBox>(dlg, IDC_NODE)->count() == NODES; }));
    }
    void Read()
    {
        Find<QComboBox>(dlg, IDC_NODE)->setCurrentIndex(11);
        script.Expect("03 0C 20 00", Reply(12, 0x03, PARAMS)).Expect("02 0C 2B", Reply(12, 0x03, "00 00 00 00 00 50"));
        QTest::mouseClick(Find<QPushButton>(dlg, IDC_READ), Qt::LeftButton);
        ASSERT_TRUE(PumpUntil([&] { return script.Done() && !dlg.Busy(); }));
    }
};

TEST_F(NfrdrDialogFixture, ThePasswordIsMaskedAndTakesFiveDigits)
{
    EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8("NFRDR 讀卡機編輯"));
    EXPECT_FALSE(Find<QComboBox>(dlg, IDC_318)->isEnabled());
    EXPECT_FALSE(Find<QPushButton>(dlg, IDC_WRITE)->isEnabled());
    EXPECT_EQ(Find<QPushButton>(dlg, IDC_DOOR_SWITCH)->text(), QString::fromUtf8("開啟"));
    Read();
    auto* password = Find<QLineEdit>(dlg, IDC_PASSWORD);
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_EQ(password->text(), "01234");
    EXPECT_NE(password->displayText(), "01234");
    password->clear();
    QTest::keyClicks(password, "9a87654");
    EXPECT_EQ(password->text(), "98765");
    EXPECT_TRUE(Find<QPushButton>(dlg, IDC_WRITE)->isEnabled());
}

// Released at "CLOSE": a click leaves it released, sends DOOR_CLOSE and then shows the status.
TEST_F(NfrdrDialogFixture, ASwitchTakesItsLookBackAndShowsTheStatus)
{
    Read();
    auto* door = Find<QPushButton>(dlg, IDC_DOOR_SWITCH);
    ASSERT_EQ(door->text(), "CLOSE");
    ASSERT_FALSE(door->isChecked());
    script.Expect("02 0C 2C", Reply(12, 0x01)).Expect("02 0C 2B", Reply(12, 0x03, "00 00 00 00 00 40"));
    QTest::mouseClick(door, Qt::LeftButton);
    EXPECT_FALSE(door->isChecked());
    ASSERT_TRUE(PumpUntil([&] { return script.Done() && !dlg.Busy(); }));
    EXPECT_EQ(door->text(), "OPEN");
    EXPECT_TRUE(door->isChecked());
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST(NfrdrToolCommand, TheCommandOpensTheDialog)
{
    testsupport::TestEnv env;
    appfakes::CallLog log;
    appfakes::FakeEngine engine(log);
    engine.formCopy = NET_FORM_2;
    AppStrings strings;
    RecordingMessages messages;
    RecordingFilePicker files;
    platform::Profile profile{"537Server"};
    bool ran = false;
    const QString caption = CloseFirstModal([&] {
        ran = RunDialogCommand(ID_316_PARAMETERS, {strings, engine, messages, files, profile, nullptr, {}, nullptr, nullptr, {}, {}});
    });
    EXPECT_TRUE(ran);
    EXPECT_EQ(caption, QString::fromUtf8("NFRDR 讀卡機編輯"));
    EXPECT_TRUE(messages.shown.isEmpty());
}

} // namespace
