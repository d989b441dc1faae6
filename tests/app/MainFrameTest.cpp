// The main frame, its view and the About box under the offscreen platform: the bars built
// from the command table in the built-in texts, the rules applied, the placement, the
// picture, the tray behaviour, the queued calls of the link thread and the frame's withdrawal.

#include "server/app/CAboutDlg.h"
#include "server/app/CMainFrame.h"
#include "server/app/login/CXTTrayIconEx.h"
#include "server/app/CVelmorDoc.h"
#include "server/app/CVelmorView.h"
#include "tests/app/AppFakes.h"
#include "tests/support/TestEnv.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <atomic>
#include <fstream>
#include <thread>

using namespace appfakes;
namespace fs = std::filesystem;

namespace {

// The engine as the frame sees it, with the real slot the link thread goes through.
struct GuiEngine final : AppEngine {
    LinkIndicatorSlot slot;
    PopupSink* popups = nullptr;
    std::int32_t form = 1;
    std::int32_t mode = 0;
    int transactResult = 0;
    std::vector<std::uint8_t> replyBytes;
    LinkClockState clock;
    int hangUps = 0;

    int OpenLink() override { return 1; }
    int Start() override { return 1; }
    int RunLinkThread() override { return 1; }
    int Stop() override { return 1; }
    int CloseLink() override { return 1; }
    ShareBlock* Share() override { return nullptr; }
    LinkClockState& ClockState() override { return clock; }
    std::int32_t LinkMode() const override { return mode; }
    std::int32_t NetworkFormCopy() const override { return form; }
    std::string ModemStateText() const override { return "Close"; }
    bool ModemConnected() const override { return false; }
    int HangUp() override { return ++hangUps; }
    void SetMailboxesOnly(bool) override {}
    int Transact(std::size_t, std::span<std::uint8_t, REQUEST_BUFFER_SIZE>,
                 std::span<std::uint8_t, REQUEST_BUFFER_SIZE> reply) override
    {
        std::copy(replyBytes.begin(), replyBytes.end(), reply.begin());
        return transactResult;
    }
    platform::NamedSemaphore* MessageSemaphore() const override { return nullptr; }
    void SetMainFrame(LinkIndicator* icons, PopupSink* p) override
    {
        slot.Set(icons);
        popups = p;
    }
};

// Writes an uncompressed 24-bit bitmap: 54 bytes of headers, then the rows. The colours are listed
// row by row from the top left, each as 0xRRGGBB, and the list must hold w * h of them.
void WriteBmp(const fs::path& p, int w, int h, const std::vector<std::uint32_t>& bgr)
{
    // A bitmap row is padded to a multiple of four bytes. For w = 2 the sum is 79, which gives 2
    // whole 32-bit words and so 8 bytes: 6 of colour and 2 of padding. A 2 x 2 picture then makes
    // a file of 54 + 16 = 70 bytes.
    const int stride = (24 * w + 31) / 32 * 4;
    std::vector<std::uint8_t> b(54 + stride * h, 0);
    // Bitmap header numbers are little-endian: the lowest byte goes first, whatever the byte order
    // of the machine running the test.
    auto put32 = [&](int at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, static_cast<std::uint32_t>(b.size()));
    // The size of the second header, by which a reader tells which header layout follows. Width
    // and height come right after it.
    put32(14, 40);
    put32(18, w);
    put32(22, h);
    b[26] = 1;
    b[28] = 24;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // With h = 2, file row y = 0 takes list row 1, so the colours listed last land first
            // in the file.
            const std::uint32_t c = bgr[(h - 1 - y) * w + x];   // bottom row first in the file
            std::uint8_t* px = &b[54 + y * stride + 3 * x];
            // The file wants blue, green, red. 0xFF0000 is thus written as 00 00 FF and reads back
            // as pure red.
            px[0] = c & 0xFF;
            px[1] = (c >> 8) & 0xFF;
            px[2] = (c >> 16) & 0xFF;
        }
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

} // namespace

class MainFrameTest : public QObject {
    Q_OBJECT

    struct Rig {
        testsupport::TestEnv env;
        platform::Profile profile{"537Server"};
        CallLog log;
        FakeLogin login{log};
        GuiEngine engine;
        AppStrings strings;
        RecordingMessages messages;
        RecordingFilePicker files;
        AccessLevels access = DefaultAccessLevels();
        CVelmorDoc doc;
        int abouts = 0;
        int exits = 0;
        std::unique_ptr<CMainFrame> frame;

        explicit Rig(bool registerWindow = false)
        {
            CMainFrame::Deps d;
            d.strings = &strings;
            d.engine = &engine;
            d.login = &login;
            d.access = [this] { return access; };
            d.profile = &profile;
            d.messages = &messages;
            d.files = &files;
            d.showAbout = [this] { ++abouts; };
            d.exitProgram = [this] { ++exits; };
            d.registerWindow = registerWindow;
            frame = std::make_unique<CMainFrame>(doc, d);
            if (!frame->OnCreate()) throw std::runtime_error("frame not created");
        }
    };

private slots:
    void barsComeFromTheTableInTraditionalChinese()
    {
        Rig r;
        const auto menus = r.frame->menuBar()->actions();
        QCOMPARE(menus.size(), 4);
        QCOMPARE(menus[0]->text(), QString("檔案(&F)"));
        QCOMPARE(menus[1]->text(), QString("設定(&S)"));
        QCOMPARE(menus[2]->text(), QString("檢視(&V)"));
        QCOMPARE(menus[3]->text(), QString("說明(&H)"));
        const auto settings = menus[1]->menu()->actions();
        QCOMPARE(settings.size(), 10);
        QCOMPARE(settings[0]->text(), QString("串列通訊埠(&P)"));
        QCOMPARE(settings[9]->text(), QString("[&I] 訊息檔匯入"));
        QCOMPARE(settings[0]->statusTip(), QString("選擇RS-232(COM:X)"));
        QCOMPARE(settings[0]->toolTip(), QString("選RS-232"));
        const auto file = menus[0]->menu()->actions();
        QCOMPARE(file.size(), 2);
        QVERIFY(file[0]->isSeparator());
        QCOMPARE(file[1]->text(), QString("結束(&x)"));

        auto* toolbar = r.frame->findChild<QToolBar*>("Standard");
        QVERIFY(toolbar);
        int buttons = 0, separators = 0;
        for (QAction* a : toolbar->actions()) (a->isSeparator() ? separators : buttons)++;
        QCOMPARE(buttons, 16);
        QCOMPARE(separators, 4);
        QVERIFY(r.frame->Action(ID_SYNC_CLOCKS)->toolTip().isEmpty() ||
                r.frame->Action(ID_SYNC_CLOCKS)->toolTip() == r.frame->Action(ID_SYNC_CLOCKS)->text());

        auto* tray = r.frame->findChild<QMenu*>("TrayMenu");
        QVERIFY(tray);
        QStringList texts;
        for (QAction* a : tray->actions()) texts << (a->isSeparator() ? QString("|") : a->text());
        QCOMPARE(texts, QStringList({"關於..", "|", "執行程式", "連線檢視", "|", "結束"}));
        QCOMPARE(tray->defaultAction()->data().toInt(), ID_TRAY_RESTORE);
        QCOMPARE(r.frame->windowTitle(), QString("537Server"));
        QCOMPARE(r.frame->findChild<QLabel*>("indicator_59137")->text(), QString("CAP"));
    }

    // Levels 9 and 10 lie on either side of the default settings limit. Exit goes the other way:
    // it is allowed before a login and barred during one.
    void rulesFollowLevelFormAndSession()
    {
        Rig r;
        r.login.level = 9;
        r.engine.form = 0;
        r.frame->UpdateCommandStates();
        QVERIFY(r.frame->Action(ID_CONNECTION_VIEW)->isEnabled());
        QVERIFY(!r.frame->Action(ID_SERIAL_PORT)->isEnabled());
        QVERIFY(!r.frame->Action(ID_ATTENDANCE_METHOD)->isEnabled());
        QVERIFY(!r.frame->Action(ID_OPERATION_RIGHTS)->isEnabled());
        QVERIFY(!r.frame->Action(ID_CHANGE_PASSWORD)->isEnabled());
        QVERIFY(r.frame->Action(ID_APP_EXIT)->isEnabled());
        QVERIFY(!r.frame->Action(ID_LT300)->isEnabled());
        r.login.level = 10;
        r.login.SetLoggedIn(true);
        r.frame->UpdateCommandStates();
        QVERIFY(r.frame->Action(ID_SERIAL_PORT)->isEnabled());
        QVERIFY(r.frame->Action(ID_318_NODE_ID)->isEnabled());
        QVERIFY(!r.frame->Action(ID_APP_EXIT)->isEnabled());
        // The user still has level 10, now below the 11 asked for, so the command goes off without
        // a new login or a new frame.
        r.access[ACCESS_SETTINGS] = 11;   // in force at once
        r.frame->UpdateCommandStates();
        QVERIFY(!r.frame->Action(ID_SERIAL_PORT)->isEnabled());
        // A disabled command does not run, however it arrives.
        r.frame->OnCommand(ID_SERIAL_PORT);
        QVERIFY(r.messages.shown.isEmpty());
        r.frame->OnCommand(ID_SYNC_CLOCKS);
        // The command leaves a request in the clock state the engine shares; no serial exchange is
        // made for it here.
        QVERIFY(r.engine.clock.clockSyncRequest.load());
        r.frame->OnCommand(ID_APP_ABOUT);
        QCOMPARE(r.abouts, 1);
    }

    void channelListCommands()
    {
        Rig r;
        r.login.level = 63;
        r.engine.form = 0;
        r.engine.transactResult = 0;
        r.frame->OnCommand(ID_318_NODE_ID);
        QCOMPARE(r.messages.shown.size(), 1);
        QVERIFY(r.messages.shown[0].startsWith("RS-232 通訊錯誤"));
        r.engine.transactResult = 1;
        r.engine.replyBytes = std::vector<std::uint8_t>(70, 0);
        r.engine.replyBytes[0] = 68;
        r.engine.replyBytes[2] = RSP_DATA;
        r.frame->OnCommand(ID_EDIT_IO_POINTS);
        QCOMPARE(r.messages.shown.size(), 2);
        QCOMPARE(r.messages.shown[1], QString("此功能尚未提供"));
    }

    // The picture and print commands ask the injected choosers; nothing modal appears.
    void fileCommandsGoThroughThePicker()
    {
        Rig r;
        r.login.level = 63;
        r.frame->OnCommand(ID_FILE_OPEN);   // cancelled
        QVERIFY(r.messages.shown.isEmpty());
        // An empty list stands for a cancelled chooser, as in the call above. The path does not
        // exist, so the open has to fail with a message.
        r.files.nextFileNames = {"/no/such/plan.bmp"};
        r.frame->OnCommand(ID_FILE_OPEN);
        // Two entries, since the cancelled call had opened the chooser as well.
        QCOMPARE(r.files.filters, QStringList({"537(*.bmp)", "537(*.bmp)"}));
        QCOMPARE(r.messages.shown, QStringList({"Can not open bitmap file: /no/such/plan.bmp !"}));
        r.frame->OnCommand(ID_FILE_PRINT);   // cancelled: nothing printed
        QCOMPARE(r.files.printDialogs, 1);
    }

    void placementIsReadAndWrittenByItsNumbers()
    {
        Rig r;
        // The numbers are left, top, right and bottom, not a size: 810 - 10 gives the width 800
        // and 610 - 10 the height 600.
        r.profile.WriteString("Window Pos", "Rect", "0010 0010 0810 0610");
        r.frame->ApplySavedPlacement();
        QCOMPARE(r.frame->geometry(), QRect(10, 10, 800, 600));
        r.frame->setGeometry(-1000, 20, 900, 700);
        r.frame->OnDestroy();
        // Right is -1000 + 900 = -100 and bottom is 20 + 700 = 720. Numbers are padded to four
        // characters with the sign counted, so -100 fills the field and -1000 runs over it.
        QCOMPARE(QString::fromStdString(r.profile.GetString("Window Pos", "Rect")), QString("-1000 0020 -100 0720"));
        // The fallback -1 differs from both stored values, so a key that was not written fails the
        // check.
        QCOMPARE(r.profile.GetInt("Window Pos", "Icon", -1), 0);
        QCOMPARE(r.profile.GetInt("Window Pos", "MAX", -1), 0);
    }

    void pictureIsStretchedAndCtrlSLeavesItAlone()
    {
        Rig r;
        const fs::path bmp = r.env.DataDir() / "Server.bmp";
        // Red and green on top, blue and white below: four different corners show a picture that
        // is mirrored or upside down.
        WriteBmp(bmp, 2, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF});
        QVERIFY(r.doc.OnOpenDocument(QString::fromStdString(bmp.string())));
        r.frame->resize(900, 700);
        r.frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(r.frame.get()));
        CVelmorView* view = r.frame->View();
        // The view gets a fixed size, so that each of the four pixels covers 400 x 300 and the
        // sample points below lie well inside.
        view->resize(800, 600);
        const QImage shot = view->grab().toImage();
        QCOMPARE(shot.size(), QSize(800, 600));
        // Stretching may blend neighbouring colours a little, so each channel may be off by up to
        // 39.
        auto near = [](QRgb got, QRgb want) {
            return std::abs(qRed(got) - qRed(want)) < 40 && std::abs(qGreen(got) - qGreen(want)) < 40 &&
                   std::abs(qBlue(got) - qBlue(want)) < 40;
        };
        QVERIFY(near(shot.pixel(10, 10), qRgb(255, 0, 0)));
        QVERIFY(near(shot.pixel(790, 10), qRgb(0, 255, 0)));
        QVERIFY(near(shot.pixel(10, 590), qRgb(0, 0, 255)));
        QVERIFY(near(shot.pixel(790, 590), qRgb(255, 255, 255)));

        std::ifstream before(bmp, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(before)), {});
        // Equal bytes alone would not show a file rewritten with the same content; the time stamp
        // does.
        const auto stamp = fs::last_write_time(bmp);
        r.frame->activateWindow();
        QTest::keyClick(r.frame.get(), Qt::Key_S, Qt::ControlModifier);
        // Gives a save that was queued by the key the time to happen before the file is read
        // again.
        QTest::qWait(20);
        std::ifstream after(bmp, std::ios::binary);
        QCOMPARE(std::string((std::istreambuf_iterator<char>(after)), {}), bytes);
        QCOMPARE(fs::last_write_time(bmp), stamp);
        QVERIFY(r.doc.HasPicture());
        // Ctrl+N: an empty document, the view shows no picture.
        QTest::keyClick(r.frame.get(), Qt::Key_N, Qt::ControlModifier);
        QVERIFY(!r.doc.HasPicture());
    }

    // Follows one window through the tray: minimised without a login, brought up with one,
    // minimised again and restored. Window states are handled through the event loop, hence the
    // checks that wait.
    void trayBehaviourOfTheWindow()
    {
        Rig r;
        r.login.acceptAs = 1;
        r.frame->showMinimized();
        QTRY_VERIFY(r.login.Hidden());
        // A negative index means the entry is not in the log: going down to the tray must not ask
        // for a login.
        QVERIFY(r.log.IndexOf("login.dialog") < 0);
        r.frame->showMaximized();
        QTRY_VERIFY(r.login.LoggedIn());
        QVERIFY(r.frame->isVisible());
        QCOMPARE(r.login.records, std::vector<std::uint8_t>({20}));
        r.frame->showMinimized();
        QTRY_VERIFY(!r.login.LoggedIn());
        // Hidden in the tray; offscreen there is none, so it stays a minimised window.
        QTRY_VERIFY(r.frame->isMinimized());
        // With a tray the window is hidden; without one it has to stay visible, or the user could
        // not get it back.
        QCOMPARE(r.frame->isVisible(), !r.frame->Tray()->TrayAvailable());
        // 20 was written at the login and 21 is added by the logout that minimising brings.
        QCOMPARE(r.login.records, std::vector<std::uint8_t>({20, 21}));
        // The tray menu's default item restores it, which asks for a login again.
        r.frame->OnCommand(ID_TRAY_RESTORE);
        QTRY_VERIFY(r.login.LoggedIn());
        QVERIFY(r.frame->isVisible());
    }

    void secondStartBringsTheWindowUpThroughTheDirectory()
    {
        Rig r(true);
        r.frame->showMinimized();
        QTRY_VERIFY(r.login.Hidden());
        // Stands for what a second start does: it finds the window by its title and posts to it.
        // This needs the rig's window to be registered, hence Rig(true).
        QVERIFY(platform::PostToWindowTitled("537Server", {platform::WM_PELOX_ACTIVATE, 0, 0}));
        QTRY_VERIFY(r.login.LoggedIn());
        // The login alone is not enough; the window must also have left its minimised state.
        QVERIFY(!(r.frame->windowState() & Qt::WindowMinimized));
    }

    void linkThreadCallsAreQueuedAndTheWithdrawalExcludesThem()
    {
        Rig r;
        std::atomic<bool> stop{false};
        std::atomic<int> calls{0};
        std::thread link([&] {
            int i = 0;
            while (!stop.load()) {
                // Runs through five icon ids in a row: i = 7 gives IDI_LINK_OK + 2. Changing the
                // icon each time keeps the frame's queue busy.
                r.engine.slot.Show(IDI_LINK_OK + (i++ % 5));
                calls.fetch_add(1);
            }
        });
        // Makes sure the thread is well under way before the frame's side is looked at. Waiting
        // here also runs the event loop that delivers the queued calls.
        QTRY_VERIFY(calls.load() > 1000);
        QTRY_VERIFY(r.frame->Tray()->CurrentIcon() != 128);

        std::thread popup([&] {
            r.engine.popups->SetPopupText("GSM 003", "Dialling 0912345678");
            r.engine.popups->PostShowPopup();
        });
        // The window thread stands still in this join, so the two popup calls must return without
        // waiting for it, or both would hang. The popup itself appears only when the loop runs
        // again in the check below.
        popup.join();
        QTRY_COMPARE(r.frame->Tray()->OpenPopups().size(), std::size_t(1));
        QCOMPARE(r.frame->Tray()->OpenPopups()[0]->Title(), QString("GSM 003"));
        QCOMPARE(r.frame->Tray()->OpenPopups()[0]->Text(), QString("Dialling 0912345678"));

        // The frame goes while the link thread keeps switching icons.
        r.frame.reset();
        // Another thousand calls must go through with no frame behind the slot. The frame has to
        // clear the slot before its own memory goes, and in a way that a Show already running has
        // finished by then.
        const int after = calls.load();
        QTRY_VERIFY(calls.load() > after + 1000);
        stop.store(true);
        // The thread uses the rig and both counters by reference, so it has to end before they do.
        link.join();
        QVERIFY(r.engine.slot.Get() == nullptr);
        // Gives anything still queued its turn, now that the frame it was meant for is gone.
        QCoreApplication::processEvents();
    }

    void tapiNotifyHangsUp()
    {
        Rig r;
        // Post only queues the message, so the hang-up is waited for and not checked at once.
        r.frame->Post(UM_TAPI_NOTIFY, 0x4000, 0);
        QTRY_COMPARE(r.engine.hangUps, 1);
        r.frame->Post(UM_DIALUP_DONE, 2, 0);   // no dial-up window: nothing
        QCoreApplication::processEvents();
    }

    void aboutBox()
    {
        AppStrings strings;
        CAboutDlg dlg(strings);
        QCOMPARE(dlg.windowTitle(), QString("About 537Server"));
        QCOMPARE(dlg.findChild<QLabel*>("version")->text(), QString("537Server Program  Version 6.33"));
        QVERIFY(dlg.findChild<QLabel*>("control1359")->text().contains("537Client 7.04"));
        // Armed before exec, which blocks until the box closes; the shot fires in the box's own
        // loop. Return must press its default button and accept the dialog.
        QTimer::singleShot(0, &dlg, [&dlg] { QTest::keyClick(&dlg, Qt::Key_Return); });
        QCOMPARE(dlg.exec(), int(QDialog::Accepted));
    }
};

// Makes the QApplication the widgets need, then runs the private slots in the order they are
// declared. The moc output is included below because the class with Q_OBJECT is defined in a
// source file and not in a header.
QTEST_MAIN(MainFrameTest)
#include "MainFrameTest.moc"
