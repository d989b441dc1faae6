// The parameter sheet offscreen: one tab and a disabled write button before a read, eight tabs
// after it, a page's read on its tab's activation, a refused leave putting the tab back, and
// the write button running the write-back before the sheet closes.

#include "server/tools/door/CRdbShellDialog.h"

#include "tests/support/FakeClock.h"
#include "tests/support/RecordingDialogHost.h"
#include "server/dialogs/ToolStrings.h"
#include "server/dialogs/ToolWindow.h"
#include "tests/support/ScriptedLink.h"
#include "tests/support/TestEnv.h"
#include "tests/support/WaitFor.h"
#include "tests/support/McuTestSupport.h"
#include "tests/support/QtPump.h"
#include "tests/tools/door/RdbTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include <filesystem>

using namespace std::chrono_literals;
using mcutest::Ack;
using mcutest::Reply;

namespace {

TEST(RdbSheetDialog, OneTabBeforeAReadEightAfterAndTheWriteBackOnWrite)
{
    testsupport::TestEnv env;
    std::filesystem::create_directories(env.DataDir());
    testsupport::ScriptedLink link;
    RecordingDialogHost host;
    AppStrings strings;
    CRdbShell sheet(link, host, [] { return 1; }, strings);
    platform::FakeClock clock({2024, 3, 5, 14, 30, 15, 0, 3});
    std::array<std::int32_t, 256> poll{};
    RdbWriteBack writeBack(sheet, clock, env.DataDir().string(), {}, poll);
    ToolWindow<CRdbShellDialog> dialog(sheet, writeBack, strings, nullptr);
    dialog.show();
    ASSERT_TRUE(PumpUntil([&] { return sheet.Created(sheet.nol) && !dialog.PageWidget(0)->Busy(); }));
    EXPECT_EQ(dialog.Tabs()->count(), 1);
    auto* write = dialog.findChild<QPushButton*>("id1");
    ASSERT_NE(write, nullptr);
    EXPECT_FALSE(write->isEnabled());

    dialog.PageWidget(0)->findChild<QLineEdit*>("id1183")->setText("5");
    link.Expect("02 05 12", Reply(5, 0x03, rdbtest::Parameters(5, 0x72))).Expect("02 05 5A", Reply(5, 0x03, rdbtest::APB));
    dialog.PageWidget(0)->findChild<QPushButton*>("id1182")->click();
    ASSERT_TRUE(PumpUntil([&] { return dialog.Tabs()->count() == 8; }));
    EXPECT_TRUE(write->isEnabled());
    EXPECT_EQ(dialog.Tabs()->currentIndex(), 1);
    EXPECT_EQ(dialog.PageWidget(1)->findChild<QLineEdit*>("id1201")->text(), "5");

    // A refused leave puts the tab back.
    dialog.PageWidget(1)->findChild<QLineEdit*>("id1201")->setText("0");
    dialog.Tabs()->setCurrentIndex(3);
    EXPECT_EQ(dialog.Tabs()->currentIndex(), 1);
    EXPECT_EQ(host.MessageIds(), (std::vector<int>{IDS_INT_RANGE}));
    dialog.PageWidget(1)->findChild<QLineEdit*>("id1201")->setText("5");

    link.Expect("02 05 1C", Reply(5, 0x03, "00" + mcutest::Repeat(0x01, 16)));
    dialog.Tabs()->setCurrentIndex(3);
    // The page's job first: the logic is read only once no job runs on it.
    ASSERT_TRUE(PumpUntil([&] { return !dialog.PageWidget(3)->Busy() && sheet.Block().helpLoaded; }));
    EXPECT_EQ(dialog.PageWidget(3)->findChild<QLineEdit*>("id1211")->text(), "257");

    link.Expect("09 05 28 0F 1E 0E 03 05 03 18", Ack(5))
        .Expect("12 05 30 " + mcutest::Repeat(0x01, 16), Ack(5))
        .Expect("19 05 20 05 03 91 0F 81 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 00 01", Ack(5));
    write->click();
    ASSERT_TRUE(PumpUntil([&] { return dialog.result() == QDialog::Accepted && dialog.isHidden(); }));
    EXPECT_TRUE(link.Done());
    EXPECT_EQ(sheet.Result(), RDB_IDOK);
}

} // namespace
