// The two network-controller dialogs offscreen: their controls from the logic and the string
// tables, requests on the runner while the user-interface thread keeps painting the bar, and
// the I/O editor's closing that starts the scan once.

#include "server/tools/network/CMcuDDCDialog.h"
#include "server/tools/network/CMCUNODEDialog.h"

#include "server/app/CommandIds.h"
#include "server/commands/DialogCommandTable.h"
#include "server/dialogs/QtDialogHost.h"
#include "server/dialogs/ToolWindow.h"
#include "tests/app/AppFakes.h"
#include "tests/support/FakeClock.h"
#include "tests/support/RecordingFilePicker.h"
#include "tests/support/RecordingMessages.h"
#include "tests/support/ScriptedLink.h"
#include "tests/support/TestEnv.h"
#include "tests/support/WaitFor.h"
#include "tests/support/McuTestSupport.h"
#include "tests/support/GateLink.h"
#include "tests/support/QtPump.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <fstream>
#include <thread>

using namespace std::chrono_literals;
using mcutest::Ack;
using mcutest::Reply;
using testsupport::ScriptedLink;

namespace {

// Each request takes a little while, as on a line, so the user-interface thread runs meanwhile.
class SlowLink final : public RequestLink {
public:
    explicit SlowLink(RequestLink& inner) : inner_(inner) {}
    int Transact(std::size_t len, std::span<std::uint8_t, REQUEST_BUFFER_SIZE> request,
                 std::span<std::uint8_t, REQUEST_BUFFER_SIZE> reply) override
    {
        std::this_thread::sleep_for(3ms);
        return inner_.Transact(len, request, reply);
    }

private:
    RequestLink& inner_;
};

template <class W>
W* Find(QWidget& dlg, int id)
{
    return dlg.findChild<W*>(QString("id%1").arg(id));
}

struct DialogFixture : ::testing::Test {
    testsupport::TestEnv env;
    ScriptedLink script;
    SlowLink link{script};
    AppStrings strings;
    RecordingMessages messages;
    RecordingFilePicker files;
    QtDialogHost host{strings, messages, files, nullptr};
    mcutest::RecordingSleeper sleeper;
};

TEST_F(DialogFixture, NodeDialogShowsTheReadAndStepsItsBarWhileDownloading)
{
    using namespace mcunode;
    platform::FakeClock clock;
    CMCUNODE logic(link, host, {5, 1, 9, 3, 100}, clock, sleeper);
    script.Expect("02 09 26", Reply(9, 0x03, "21 02 0A 00 0B 0C 0D 00 00 00 00 00 00 7A F3"))
        .Expect("02 09 24", Reply(9, 0x03, "1E 2D 0C 03 02 03 1A"));
    ToolWindow<CMCUNODEDialog> dlg(logic, strings, nullptr);
    dlg.show();
    auto idle = [&] { return script.Done() && !dlg.Busy() && Find<QComboBox>(dlg, IDC_318)->isEnabled(); };
    ASSERT_TRUE(PumpUntil(idle));
    EXPECT_EQ(dlg.windowTitle(), QString("318 站號及週邊設定"));
    EXPECT_EQ(Find<QLineEdit>(dlg, IDC_NODE_ID)->text(), "33");
    EXPECT_EQ(Find<QComboBox>(dlg, IDC_318)->currentText(), "09:TAP");
    EXPECT_EQ(Find<QComboBox>(dlg, IDC_TYPE)->currentIndex(), 2);
    EXPECT_EQ(Find<QLabel>(dlg, IDC_WEEKDAY)->text(), "TUE");
    EXPECT_EQ(Find<QLineEdit>(dlg, IDC_LAST_READER)->toolTip(), QString("設定讀卡機控制器的最後站號"));
    EXPECT_TRUE(Find<QPushButton>(dlg, IDC_WRITE)->isEnabled());

    // A scan program of 400 bytes: five blocks, each written and confirmed.
    std::filesystem::create_directories(env.DataDir());
    const auto path = env.DataDir() / "p.drv";
    std::vector<std::uint8_t> file(12, 0);
    file[10] = 400 & 0xFF;
    file[11] = 400 >> 8;
    file.resize(412, 0x11);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), 412);
    files.nextFileNames = {QString::fromStdString(path.string())};
    script.Expect("02 09 32").Expect("02 09 3A", Ack(9)).Expect("02 09 4E", Ack(9));
    const std::string block = mcutest::Repeat(0x11, 80);
    for (unsigned at = 0; at < 400; at += 80)
        for (const char* cmd : {" 3B ", " 4C "})
            script.Expect("55 09" + std::string(cmd) + mcutest::Byte(at >> 8) + " " + mcutest::Byte(at) + " 50 " + block,
                          Ack(9));
    script.Expect("06 09 39 01 90 1A 90", Ack(9));   // 400 x 0x11 = 0x1A90
    auto* bar = Find<QProgressBar>(dlg, IDC_PROGRESS);
    std::vector<int> seenWhileBusy;
    QObject::connect(bar, &QProgressBar::valueChanged, [&](int v) {
        if (dlg.Busy()) seenWhileBusy.push_back(v);
    });
    QTest::mouseClick(Find<QPushButton>(dlg, IDC_DOWNLOAD_SCAN), Qt::LeftButton);
    EXPECT_FALSE(Find<QPushButton>(dlg, IDC_WRITE)->isEnabled());   // no input meanwhile
    ASSERT_TRUE(PumpUntil([&] { return idle() && !messages.shown.isEmpty(); }));
    EXPECT_EQ(messages.shown, QStringList{"請將318的電源關閉3秒鐘後再重新送電\n新設定值才能生效 !"});
    EXPECT_GE(seenWhileBusy.size(), 3u);   // the bar moved while the job ran
    EXPECT_EQ(bar->maximum(), 6);
    EXPECT_EQ(bar->value(), 6);
    EXPECT_TRUE(Find<QPushButton>(dlg, IDC_WRITE)->isEnabled());
}

TEST_F(DialogFixture, IoDialogReadsAsTypedAndStartsTheScanOnceWhenClosed)
{
    using namespace mcuddc;
    CMcuDDC logic(link, host, {9, 1, 100}, sleeper);
    const std::string record = "00 00 00 00 00 00 00 00 00 00 A4 6A AA F9 00 00 00 00 00 00 00 00 00 00 00 00 "
                               "00 00 00 00 00 00 00 00 40 00 00 00 00 00";
    script.Expect("04 09 22 01 00", Reply(9, 0x03, record));
    ToolWindow<CMcuDDCDialog> dlg(logic, strings, nullptr);
    dlg.show();
    auto idle = [&] { return script.Done() && !dlg.Busy() && Find<QLineEdit>(dlg, IDC_POINT)->isEnabled(); };
    ASSERT_TRUE(PumpUntil(idle));
    EXPECT_EQ(dlg.windowTitle(), QString("318 I/O 編輯"));
    EXPECT_EQ(Find<QLineEdit>(dlg, IDC_NAME)->text(), QString("大門"));
    EXPECT_TRUE(Find<QAbstractButton>(dlg, IDC_MANUAL)->isChecked());
    EXPECT_TRUE(Find<QAbstractButton>(dlg, IDC_OFF)->isChecked());

    auto* point = Find<QLineEdit>(dlg, IDC_POINT);
    point->selectAll();
    script.Expect("04 09 22 01 07", Reply(9, 0x03, record));
    QTest::keyClicks(point, "7");
    ASSERT_TRUE(PumpUntil(idle));
    EXPECT_EQ(point->text(), "7");

    script.Expect("02 09 2F");
    QTest::mouseClick(Find<QPushButton>(dlg, IDC_LEAVE), Qt::LeftButton);
    ASSERT_TRUE(PumpUntil([&] { return !dlg.isVisible(); }));
    EXPECT_TRUE(script.Done());
    EXPECT_TRUE(logic.Destroyed());
}

// Keys typed while a point read is on the line are all kept: the read that follows is of the
// number the field shows, and a Write sends that number.
TEST_F(DialogFixture, IoDialogKeepsKeysTypedDuringAReadAndReadsTheNumberShown)
{
    using namespace mcuddc;
    toolstest::GateLink gate(script, true);
    CMcuDDC logic(gate, host, {9, 1, 100}, sleeper);
    const std::string name = "A4 6A AA F9 00 00 00 00 00 00 00 00 00 00 00 00";
    auto record = [&](const char* point) {
        return std::string("00 00 ") + point + " 00 00 00 00 00 00 00 " + name +
               " 00 00 00 00 00 00 00 00 40 00 00 00 00 00";
    };
    script.Expect("04 09 22 01 00", Reply(9, 0x03, record("00")));
    ToolWindow<CMcuDDCDialog> dlg(logic, strings, nullptr);
    dlg.show();
    auto* point = Find<QLineEdit>(dlg, IDC_POINT);
    auto idle = [&] { return script.Done() && !dlg.Busy() && Find<QPushButton>(dlg, IDC_WRITE)->isEnabled(); };
    ASSERT_TRUE(PumpUntil(idle));

    point->setFocus();
    point->selectAll();
    gate.Shut();
    script.Expect("04 09 22 01 01", Reply(9, 0x03, record("00")));
    QTest::keyClicks(point, "1");
    ASSERT_TRUE(PumpUntil([&] { return gate.Held() == 1; }));
    QTest::keyClicks(point, "23");   // while point 1 is being read
    EXPECT_EQ(point->text(), "123");
    EXPECT_FALSE(Find<QPushButton>(dlg, IDC_WRITE)->isEnabled());
    script.Expect("04 09 22 01 7B", Reply(9, 0x03, record("00")));
    gate.Open();
    ASSERT_TRUE(PumpUntil(idle));
    EXPECT_EQ(point->text(), "123");
    EXPECT_EQ(script.log.back(), "04 09 22 01 7B");

    script.Expect("02 09 30")
        .Expect("2C 09 42 01 7B " + record("7B"), Ack(9))
        .Expect("04 09 22 01 7B", Reply(9, 0x03, record("7B")))
        .Expect("02 09 2F");
    QTest::mouseClick(Find<QPushButton>(dlg, IDC_WRITE), Qt::LeftButton);
    ASSERT_TRUE(PumpUntil(idle));
    EXPECT_TRUE(messages.shown.isEmpty());
    script.Expect("02 09 2F");
}

// The network-controller commands and the door-controller sheet open their dialogs through the
// one dispatch (no 10990 notice); a command without a dialog is left to the frame's notice. With
// no 318 listed nothing is sent.
TEST(ToolCommands, EachCommandOpensItsDialog)
{
    testsupport::TestEnv env;
    appfakes::CallLog log;
    appfakes::FakeEngine engine(log);
    AppStrings strings;
    RecordingMessages messages;
    RecordingFilePicker files;
    platform::Profile profile{"537Server"};
    for (int id : {ID_318_NODE_ID, ID_EDIT_IO_POINTS, ID_RDB_SETTINGS}) {
        bool ran = false;
        const QString caption = CloseFirstModal([&] {
            ran = RunDialogCommand(id, {strings, engine, messages, files, profile, nullptr, {}, nullptr, nullptr, {}, {}});
        });
        EXPECT_TRUE(ran) << id;
        EXPECT_FALSE(caption.isEmpty()) << id;
    }
    EXPECT_FALSE(RunDialogCommand(ID_CALL_TIME, {strings, engine, messages, files, profile, nullptr, {}, nullptr, nullptr, {}, {}}));
    EXPECT_TRUE(messages.shown.isEmpty());
}

} // namespace
