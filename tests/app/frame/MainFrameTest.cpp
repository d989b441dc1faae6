// The main frame, its view and the About box under the offscreen platform: the bars built
// from the command table in the built-in texts, the rules applied, the placement, the
// picture, the tray behaviour, the queued calls of the link thread and the frame's withdrawal.

#include "server/app/frame/CAboutDlg.h"
#include "server/app/frame/CMainFrame.h"
#include "server/app/ServerShell.h"
#include "server/app/frame/WindowRect.h"
#include "server/app/login/CLoginDialog.h"
#include "server/app/login/CXTTrayIconEx.h"
#include "server/app/frame/CVelmorDoc.h"
#include "server/app/frame/CVelmorView.h"
#include "server/app/FilePicker.h"
#include "server/app/SioAppEngine.h"
#include "server/engine/LinkMode.h"
#include "sim/SimDoorController.h"
#include "sim/SimLine.h"
#include "tests/app/AppFakes.h"
#include "tests/support/RecordingFilePicker.h"
#include "tests/support/RecordingMessages.h"
#include "tests/support/TestEnv.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>
#include <set>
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
    int linkOpens = 0;

    int OpenLink() override
    {
        ++linkOpens;
        return 1;
    }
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
    DialupCall* Dialup() override { return nullptr; }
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
    bool PauseLinkThread(std::chrono::milliseconds) override { return true; }
    void ResumeLinkThread() override {}
    void SetNetworkFormCopy(std::int32_t f) override { form = f; }
    void SetPlanChanged() override {}
    bool PollOn() const override { return true; }
    void SetPollOn(bool) override {}
    std::int32_t PollInterval() const override { return 500; }
    void SetPollInterval(std::int32_t) override {}
    std::string ModemName() const override { return {}; }
    void SetEventBackup(bool, const std::string&) override {}
    bool UpdateDutyFile(const MessageRecord&) override { return false; }
};

class NoWait final : public LinkSleeper {
public:
    void Sleep(std::chrono::milliseconds) override {}
};

// The real engine on a pty, polling simulated door controller 1 every 200 ms in form 1.
struct LineEngine {
    SimLine line;
    std::unique_ptr<CMcuSio> sio;
    std::unique_ptr<SioAppEngine> app;

    explicit LineEngine(const testsupport::TestEnv& env)
    {
        line.Attach(std::make_shared<SimDoorController>(1));
        line.Start();
        env.LinkDevice("COM1", line.SlavePath());
        fs::create_directories(env.DataDir());
        platform::Profile profile("537Server");
        profile.WriteString("Files", "Path", env.DataDir().string());
        profile.WriteString("Files", "UserMap", "VelmorShare.map");
        profile.WriteString("Comm", "Port", "COM1");
        profile.WriteInt("Comm", "Poll", 1);
        profile.WriteInt("Comm", "Polltm", 200);
        profile.WriteInt("Settings", "TimeCheck", 0);
        CMcuSio::Parts parts;
        parts.sleeper = std::make_shared<NoWait>();   // no wait at the thread's start
        sio = std::make_unique<CMcuSio>(profile, parts);
        if (sio->OpenLink() != 1 || sio->Start() != 1) throw std::runtime_error("engine not started");
        ShareBlock& share = *sio->Share();
        share.networkForm = 1;
        for (auto& n : share.pollNode) n = 0;
        share.pollNode[1] = 1;
        app = std::make_unique<SioAppEngine>(*sio);
    }
    ~LineEngine()
    {
        sio->Stop();
        sio->CloseLink();
        line.Stop();
    }
};

// Counts the queued calls that reach an object.
class QueuedCalls final : public QObject {
public:
    explicit QueuedCalls(QObject* watched) { watched->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::MetaCall) ++count;
        return false;
    }
};

void WriteBmp(const fs::path& p, int w, int h, const std::vector<std::uint32_t>& bgr)
{
    const int stride = (24 * w + 31) / 32 * 4;
    std::vector<std::uint8_t> b(54 + stride * h, 0);
    auto put32 = [&](int at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, static_cast<std::uint32_t>(b.size()));
    put32(14, 40);
    put32(18, w);
    put32(22, h);
    b[26] = 1;
    b[28] = 24;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint32_t c = bgr[(h - 1 - y) * w + x];   // bottom row first in the file
            std::uint8_t* px = &b[54 + y * stride + 3 * x];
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
        std::vector<int> dialogCommands;   // the commands handed to the dialogs above the shell
        bool dialogsHandle = true;
        int dialupsOpened = 0;
        TapiNotifySink* dialupPostsTo = nullptr;
        std::unique_ptr<LineEngine> line;   // the real engine in place of the fake, when asked for
        std::unique_ptr<CMainFrame> frame;

        explicit Rig(bool registerWindow = false, bool realEngine = false)
        {
            if (realEngine) line = std::make_unique<LineEngine>(env);
            CMainFrame::Deps d;
            d.strings = &strings;
            d.engine = line ? static_cast<AppEngine*>(line->app.get()) : &engine;
            d.login = &login;
            d.access = [this] { return access; };
            d.profile = &profile;
            d.messages = &messages;
            d.files = &files;
            d.showAbout = [this] { ++abouts; };
            d.exitProgram = [this] { ++exits; };
            d.registerWindow = registerWindow;
            d.dialogCommand = [this](int id, const DialogCommandContext&) {
                dialogCommands.push_back(id);
                return dialogsHandle;
            };
            d.openDialup = [this](const DialogCommandContext& c) {
                ++dialupsOpened;
                dialupPostsTo = c.mainWindow;
                auto* w = new QDialog(c.frame);
                w->setObjectName("dialup");
                w->show();
                return w;
            };
            frame = std::make_unique<CMainFrame>(doc, d);
            if (!frame->OnCreate()) throw std::runtime_error("frame not created");
        }
    };

    // The start-up with the real shell, frame and login dialog on a data folder of its own.
    struct StartRig {
        testsupport::TestEnv env;
        platform::Profile profile{"537Server"};
        CallLog log;
        FakePlatform platform{log};
        FakeInstance instance{log};
        FakeChild child{log};
        GuiEngine engine;
        CLogin login{profile};
        CVelmorApp app;
        QtLoginDialog dialog{[this](std::string_view key) { return app.Strings().Get(key); }};
        RecordingMessages messages;
        std::unique_ptr<ServerShell> shell;

        StartRig()
        {
            const fs::path data = env.DataDir();
            profile.WriteString("Files", "Path", data.string() + "/");
            profile.WriteString("Files", "UserMap", "VelmorShare.map");
            profile.WriteString("Files", "Access", "Access.dat");
            WriteBmp(data / "Server.bmp", 2, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF});
            login.SetDialog(&dialog);
            ServerShell::Deps d;
            d.app = &app;
            d.engine = &engine;
            d.login = &login;
            d.profile = &profile;
            d.messages = &messages;
            d.exitProgram = [] {};
            d.registerWindow = false;
            shell = std::make_unique<ServerShell>(std::move(d));
            app.Attach({&platform, &instance, shell.get(), &engine, &login, &child, &profile});
        }
        ~StartRig()
        {
            shell->DestroyMainWindow();
            app.ExitInstance();
        }
        CMainFrame& Frame() { return *shell->Frame(); }
        // The codes of the records in the message files of `folder` (the data folder).
        std::vector<int> RecordCodes(const fs::path& folder = {}) const
        {
            std::vector<int> codes;
            for (const auto& e : fs::directory_iterator(folder.empty() ? env.DataDir() : folder)) {
                if (e.path().extension() != ".msg") continue;
                std::ifstream in(e.path(), std::ios::binary);
                const std::string f((std::istreambuf_iterator<char>(in)), {});
                for (std::size_t at = 0; at + 100 <= f.size(); at += 100) codes.push_back(static_cast<std::uint8_t>(f[at + 10]));
            }
            return codes;
        }
    };

    // What the frame offered while the login dialog was up, and the login typed into it.
    struct LoginSeen {
        bool shown = false;
        bool beforeLink = false;
        bool settingsEnabled = true;
        bool exitEnabled = false;
        bool stop = false;
        int times = 0;
        QObject watching;   // the watch ends with it
    };
    // Answers the login dialog when it comes up: notes the frame's commands, then logs in as
    // `name` with its own name as the password (an empty name: Cancel). Goes on watching for
    // the dialog until told to stop.
    static void AnswerLogin(StartRig& r, LoginSeen& seen, const QString& name)
    {
        QTimer::singleShot(10, &seen.watching, [&r, &seen, name] {
            if (seen.stop) return;
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!d || d->objectName() != "dialog1031") {
                AnswerLogin(r, seen, name);
                return;
            }
            ++seen.times;
            if (name.isEmpty()) {
                QTest::mouseClick(d->findChild<QPushButton*>("button2"), Qt::LeftButton);
                AnswerLogin(r, seen, name);
                return;
            }
            seen.shown = true;
            seen.beforeLink = r.engine.linkOpens == 0;
            r.Frame().UpdateCommandStates();
            seen.settingsEnabled = r.Frame().Action(ID_SERIAL_PORT)->isEnabled();
            seen.exitEnabled = r.Frame().Action(ID_APP_EXIT)->isEnabled();
            QTest::keyClicks(d->findChild<QLineEdit*>("edit1251"), name);
            QTest::keyClicks(d->findChild<QLineEdit*>("edit1250"), name);
            QTest::mouseClick(d->findChild<QPushButton*>("button1"), Qt::LeftButton);
        });
    }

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
        QCOMPARE(settings.size(), 11);
        QCOMPARE(settings[0]->text(), QString("串列通訊埠(&P)"));
        QCOMPARE(settings[10]->text(), QString("[&I] 訊息檔匯入"));
        QCOMPARE(settings[0]->statusTip(), QString("選擇RS-232(COM:X)"));
        QCOMPARE(settings[0]->toolTip(), QString("選RS-232"));
        const auto file = menus[0]->menu()->actions();
        QCOMPARE(file.size(), 4);
        QCOMPARE(file[0]->text(), QString("儲存網路規劃(&V)"));
        QCOMPARE(file[1]->text(), QString("讀入網路規劃(&L)"));
        QVERIFY(file[2]->isSeparator());
        QCOMPARE(file[3]->text(), QString("結束(&x)"));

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
        r.access[ACCESS_SETTINGS] = 11;   // in force at once
        r.frame->UpdateCommandStates();
        QVERIFY(!r.frame->Action(ID_SERIAL_PORT)->isEnabled());
        // A disabled command does not run, however it arrives.
        r.frame->OnCommand(ID_SERIAL_PORT);
        QVERIFY(r.messages.shown.isEmpty());
        r.frame->OnCommand(ID_SYNC_CLOCKS);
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
        r.frame->OnCommand(ID_EDIT_IO_POINTS);   // the list read: the dialog above the shell runs
        QCOMPARE(r.dialogCommands, std::vector<int>{ID_EDIT_IO_POINTS});
        r.dialogsHandle = false;                  // none there: the notice
        r.frame->OnCommand(ID_EDIT_IO_POINTS);
        QCOMPARE(r.messages.shown.size(), 2);
        QCOMPARE(r.messages.shown[1], QString("此功能尚未提供"));
    }

    // The commands whose dialogs live above the shell reach them at the levels and forms the
    // table allows; none shows the notice any more.
    void dialogCommandsReachTheirDialogs()
    {
        Rig r;
        r.login.level = 63;
        r.engine.form = 0;
        const std::vector<int> ids = {ID_NETWORK_PLAN, ID_537E_NODES_ON_318, ID_SAVE_NETWORK_PLAN,
                                      ID_LOAD_NETWORK_PLAN, ID_IMPORT_MESSAGE_FILE};
        for (int id : ids) r.frame->OnCommand(id);
        QCOMPARE(r.dialogCommands, ids);
        QVERIFY(r.messages.shown.isEmpty());
        r.engine.form = 1;
        r.frame->OnCommand(ID_537E_NODES_ON_318);   // form 0 only
        r.login.level = 0;
        for (int id : ids) r.frame->OnCommand(id);
        QCOMPARE(r.dialogCommands, ids);
        // A handler that has none: the notice.
        r.login.level = 63;
        r.dialogsHandle = false;
        r.frame->OnCommand(ID_NETWORK_PLAN);
        QCOMPARE(r.messages.shown, QStringList({"此功能尚未提供"}));
    }

    // The network-reader editor's only way in: the Settings menu, after the 318 commands, at the
    // settings level in every network form but 1.
    void networkReaderEditorIsInTheSettingsMenu()
    {
        Rig r;
        const auto settings = r.frame->menuBar()->actions()[1]->menu()->actions();
        const auto at = settings.indexOf(r.frame->Action(ID_316_PARAMETERS));
        QCOMPARE(at, settings.indexOf(r.frame->Action(ID_EDIT_IO_POINTS)) + 1);
        QCOMPARE(settings[at]->text(), QString("316參數設定"));
        QCOMPARE(settings[at]->statusTip(), QString("316參數設定"));
        struct Case {
            int level, form;
            bool on;
        };
        for (const Case c : {Case{63, 0, true}, Case{63, 2, true}, Case{63, 1, false}, Case{9, 0, false}}) {
            r.login.level = c.level;
            r.engine.form = c.form;
            r.frame->UpdateCommandStates();
            QCOMPARE(settings[at]->isEnabled(), c.on);
            r.dialogCommands.clear();
            settings[at]->trigger();
            QCOMPARE(r.dialogCommands, c.on ? std::vector<int>{ID_316_PARAMETERS} : std::vector<int>{});
        }
    }

    // The picture and print commands ask the injected choosers; nothing modal appears.
    void fileCommandsGoThroughThePicker()
    {
        Rig r;
        r.login.level = 63;
        r.frame->OnCommand(ID_FILE_OPEN);   // cancelled
        QVERIFY(r.messages.shown.isEmpty());
        r.files.nextFileNames = {"/no/such/plan.bmp"};
        r.frame->OnCommand(ID_FILE_OPEN);
        QCOMPARE(r.files.filters, QStringList({"537(*.bmp)", "537(*.bmp)"}));
        QCOMPARE(r.messages.shown, QStringList({"Can not open bitmap file: /no/such/plan.bmp !"}));
        r.frame->OnCommand(ID_FILE_PRINT);   // cancelled: nothing printed
        QCOMPARE(r.files.printDialogs, 1);
    }

    void placementIsReadAndWrittenByItsNumbers()
    {
        Rig r;
        r.profile.WriteString("Window Pos", "Rect", "0010 0010 0810 0610");
        r.frame->ApplySavedPlacement();
        QCOMPARE(r.frame->geometry(), QRect(10, 10, 800, 600));
        r.frame->setGeometry(-1000, 20, 900, 700);
        r.frame->OnDestroy();
        QCOMPARE(QString::fromStdString(r.profile.GetString("Window Pos", "Rect")), QString("-1000 0020 -100 0720"));
        QCOMPARE(r.profile.GetInt("Window Pos", "Icon", -1), 0);
        QCOMPARE(r.profile.GetInt("Window Pos", "MAX", -1), 0);
    }

    void pictureIsStretchedAndCtrlSLeavesItAlone()
    {
        Rig r;
        const fs::path bmp = r.env.DataDir() / "Server.bmp";
        WriteBmp(bmp, 2, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF});
        QVERIFY(r.doc.OnOpenDocument(QString::fromStdString(bmp.string())));
        r.frame->resize(900, 700);
        r.frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(r.frame.get()));
        CVelmorView* view = r.frame->View();
        view->resize(800, 600);
        const QImage shot = view->grab().toImage();
        QCOMPARE(shot.size(), QSize(800, 600));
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
        const auto stamp = fs::last_write_time(bmp);
        r.frame->activateWindow();
        QTest::keyClick(r.frame.get(), Qt::Key_S, Qt::ControlModifier);
        QTest::qWait(20);
        std::ifstream after(bmp, std::ios::binary);
        QCOMPARE(std::string((std::istreambuf_iterator<char>(after)), {}), bytes);
        QCOMPARE(fs::last_write_time(bmp), stamp);
        QVERIFY(r.doc.HasPicture());
        // Ctrl+N: an empty document, the view shows no picture.
        QTest::keyClick(r.frame.get(), Qt::Key_N, Qt::ControlModifier);
        QVERIFY(!r.doc.HasPicture());
    }

    void trayBehaviourOfTheWindow()
    {
        Rig r;
        r.login.acceptAs = 1;
        r.frame->showMinimized();
        QTRY_VERIFY(r.login.Hidden());
        QVERIFY(r.log.IndexOf("login.dialog") < 0);
        r.frame->showMaximized();
        QTRY_VERIFY(r.login.LoggedIn());
        QVERIFY(r.frame->isVisible());
        QCOMPARE(r.login.records, std::vector<std::uint8_t>({20}));
        r.frame->showMinimized();
        QTRY_VERIFY(!r.login.LoggedIn());
        // Hidden in the tray; offscreen there is none, so it stays a minimised window.
        QTRY_VERIFY(r.frame->isMinimized());
        QCOMPARE(r.frame->isVisible(), !r.frame->Tray()->TrayAvailable());
        QCOMPARE(r.login.records, std::vector<std::uint8_t>({20, 21}));
        // The tray menu's default item restores it, which asks for a login again.
        r.frame->OnCommand(ID_TRAY_RESTORE);
        QTRY_VERIFY(r.login.LoggedIn());
        QVERIFY(r.frame->isVisible());
    }

    void firstStartAsksForTheLoginBeforeTheLinkAndKeepsTheNormalPlacement()
    {
        StartRig r;
        const fs::path backup = r.env.Root() / "backup";
        fs::create_directories(backup);
        r.profile.WriteInt("Files", "CHECK_BACKUP", 1);
        r.profile.WriteString("Files", "BACKUP_PATH", backup.string());
        LoginSeen seen;
        AnswerLogin(r, seen, "kandrilowa");
        QCOMPARE(r.app.InitInstance(""), 1);
        seen.stop = true;
        QVERIFY(seen.shown);
        QVERIFY(seen.beforeLink);
        // Until the login, account 0's rights: no settings, Exit allowed.
        QVERIFY(!seen.settingsEnabled);
        QVERIFY(seen.exitEnabled);
        QCOMPARE(r.login.CurrentUser(), 1);
        QVERIFY(r.login.LoggedIn());
        CMainFrame& f = r.Frame();
        QVERIFY(f.isVisible());
        QVERIFY(f.isMaximized());
        // What the window system reports afterwards changes nothing.
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QCoreApplication::processEvents();
        QVERIFY(r.login.LoggedIn());
        f.UpdateCommandStates();
        QVERIFY(f.Action(ID_SERIAL_PORT)->isEnabled());
        QVERIFY(!f.Action(ID_APP_EXIT)->isEnabled());
        // The login record of the first start, before the engine and its folders were up, is
        // in the data folder's day file and in its backup copy.
        QCOMPARE(r.RecordCodes(), std::vector<int>({20}));
        QCOMPARE(r.RecordCodes(backup), std::vector<int>({20}));

        // The normal rectangle is kept, not the maximised one; the window was not minimised.
        r.shell->DestroyMainWindow();
        const auto rect = ParseWindowRect(r.profile.GetString("Window Pos", "Rect"));
        QVERIFY(rect);
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY(QRect(rect->left, rect->top, rect->Width(), rect->Height()) != screen);
        QCOMPARE(r.profile.GetInt("Window Pos", "Icon", -1), 0);
        QCOMPARE(r.profile.GetInt("Window Pos", "MAX", -1), 1);
    }

    void laterStartShownByTheWindowSystemAsksForTheLogin()
    {
        StartRig r;
        r.profile.WriteString("Window Pos", "Rect", "0010 0010 0810 0610");
        LoginSeen seen;
        AnswerLogin(r, seen, "kandrilowa");
        QCOMPARE(r.app.InitInstance(""), 1);
        // Offscreen nothing hides a minimised window: it is on the screen, so it asks.
        QTRY_VERIFY(seen.shown);
        seen.stop = true;
        QVERIFY(!seen.settingsEnabled);
        QVERIFY(seen.exitEnabled);
        QTRY_VERIFY(r.login.LoggedIn());
        CMainFrame& f = r.Frame();
        QVERIFY(!f.isMinimized());
        f.UpdateCommandStates();
        QVERIFY(f.Action(ID_SERIAL_PORT)->isEnabled());
        QCOMPARE(r.RecordCodes(), std::vector<int>({20}));
        r.shell->DestroyMainWindow();
        QCOMPARE(QString::fromStdString(r.profile.GetString("Window Pos", "Rect")), QString("0010 0010 0810 0610"));
        QCOMPARE(r.profile.GetInt("Window Pos", "Icon", -1), 0);
        QCOMPARE(r.profile.GetInt("Window Pos", "MAX", -1), 0);
    }

    // A later start where there is a tray: shown minimised, then hidden in it before the window
    // manager got to the window. Openbox maps it normal all the same and reports it so once
    // it is hidden; that is no restore. The operator's way back still asks for the login.
    void laterStartHiddenInTheTrayIgnoresTheWindowManagersNormalState()
    {
        const auto dialogs = [](const Rig& r) { return std::count(r.log.calls.begin(), r.log.calls.end(), "login.dialog"); };
        const std::vector<std::pair<const char*, std::function<void(Rig&)>>> restores = {
            {"tray menu", [](Rig& r) { r.frame->OnCommand(ID_TRAY_RESTORE); }},
            {"second start", [](Rig& r) { r.frame->Post(platform::WM_PELOX_ACTIVATE, 0, 0); }},
        };
        for (const auto& [name, restore] : restores) {
            Rig r;
            r.login.acceptAs = 1;
            r.frame->showMinimized();
            r.frame->hide();
            r.frame->RunStateChanges();
            QVERIFY(r.login.Hidden());
            r.frame->windowHandle()->setWindowStates(Qt::WindowNoState);   // past the widget: the window system reports it
            QTRY_VERIFY(!(r.frame->windowState() & Qt::WindowMinimized));
            QCoreApplication::processEvents();
            QCOMPARE(dialogs(r), 0);
            QVERIFY(!r.frame->isVisible());
            restore(r);
            QTRY_VERIFY2(r.login.LoggedIn(), name);
            QCOMPARE(dialogs(r), 1);
            QVERIFY(r.frame->isVisible());
            QCOMPARE(r.login.records, std::vector<std::uint8_t>({20}));
        }
    }

    // The same through a real window manager and tray (scripts/with-window-manager.sh, the test
    // app_gui_tests_under_wm): a later start sits in the tray with no login, the tray menu's
    // restore asks for it, the operator's minimise logs out once and asks no more.
    void laterStartUnderAWindowManagerSitsInTheTray()
    {
        if (QGuiApplication::platformName() != "xcb" || !QSystemTrayIcon::isSystemTrayAvailable())
            QSKIP("needs a window manager and a tray: scripts/with-window-manager.sh");
        StartRig r;
        r.profile.WriteString("Window Pos", "Rect", "0010 0010 0810 0610");
        LoginSeen seen;
        AnswerLogin(r, seen, "kandrilowa");
        CMainFrame* f = nullptr;
        // What the window manager reports of the hidden window has come once it shows a
        // state that was not asked for; one that reports nothing leaves the wait at its bound.
        const auto reportsIn = [&f] {
            (void)QTest::qWaitFor([&f] { return !(f->windowState() & Qt::WindowMinimized); }, 2000);
            QTest::qWait(200);
        };
        QCOMPARE(r.app.InitInstance(""), 1);
        f = &r.Frame();
        QVERIFY(!f->isVisible());
        reportsIn();
        QCOMPARE(seen.times, 0);
        QVERIFY(!f->isVisible());
        QVERIFY(r.login.Hidden());

        f->OnCommand(ID_TRAY_RESTORE);
        QTRY_VERIFY(r.login.LoggedIn());
        QVERIFY(f->isVisible());

        f->showMinimized();
        QTRY_VERIFY(!f->isVisible());
        reportsIn();
        QCOMPARE(seen.times, 1);
        seen.stop = true;
        QVERIFY(!r.login.LoggedIn());
        QCOMPARE(r.RecordCodes(), std::vector<int>({20, 21}));
    }

    void aCancelledLoginOnAScreenThatCannotHideTheWindowAsksNoMore()
    {
        StartRig r;
        r.profile.WriteString("Window Pos", "Rect", "0010 0010 0810 0610");
        LoginSeen seen;
        AnswerLogin(r, seen, "");
        QCOMPARE(r.app.InitInstance(""), 1);
        QTRY_COMPARE(seen.times, 1);
        // The window system's reports after the Cancel bring no second dialog.
        QVERIFY(QTest::qWaitForWindowExposed(&r.Frame()));
        QCoreApplication::processEvents();
        QTRY_VERIFY(r.Frame().isMinimized());
        QCOMPARE(seen.times, 1);
        seen.stop = true;
        QVERIFY(!r.login.LoggedIn());
        QVERIFY(r.login.Hidden());
        r.Frame().UpdateCommandStates();
        QVERIFY(!r.Frame().Action(ID_SERIAL_PORT)->isEnabled());
        QVERIFY(r.Frame().Action(ID_APP_EXIT)->isEnabled());
        // Still on the screen: not saved as minimised.
        r.shell->DestroyMainWindow();
        QCOMPARE(r.profile.GetInt("Window Pos", "Icon", -1), 0);
    }

    // Qt's own file chooser speaks the language the start-up chose, while the filter keeps the
    // system's own text; the shell takes Qt's texts with it when it goes.
    void qtFileChooserSpeaksTheProgramsLanguage()
    {
        struct Case {
            const char* name;
            SystemLanguage language;
            QString lookIn, cancel;
        };
        const std::vector<Case> cases = {
            {"built-in", {LANG_CHINESE, SUBLANG_CHINESE_TRADITIONAL}, "尋找於：", "取消"},
            {"Chinese_sim.dll", {LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED}, "查找范围：", "取消"},
            {"Danish.dll", {LANG_DANISH, SUBLANG_DEFAULT}, "Kig i:", "Annuller"},
            {"Hungarian.dll", {LANG_HUNGARIAN, SUBLANG_DEFAULT}, "Keresés itt:", "Mégse"},
            {"English.dll", {LANG_ENGLISH, SUBLANG_DEFAULT}, "Look in:", "Cancel"},
        };
        for (const Case& c : cases) {
            qInfo() << c.name;
            StartRig r;
            r.profile.WriteString("Window Pos", "Rect", "0010 0010 0810 0610");
            r.platform.language = c.language;
            fs::create_directories(r.env.DataDir() / "Language");
            for (const char* file : {"English.dll", "Chinese_sim.dll", "Danish.dll", "Hungarian.dll"})
                fs::copy_file(fs::path(PELOX_RES_DIR) / "Language" / file, r.env.DataDir() / "Language" / file);
            LoginSeen seen;
            AnswerLogin(r, seen, "kandrilowa");
            QCOMPARE(r.app.InitInstance(""), 1);
            QTRY_VERIFY(r.login.LoggedIn());
            seen.stop = true;
            QString lookIn, cancel, filter;
            // Read and closed once it is up (the chooser's own loop runs the watch).
            std::function<void()> readAndClose = [&] {
                auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                if (!d) {
                    QTimer::singleShot(10, &r.Frame(), readAndClose);
                    return;
                }
                lookIn = d->findChild<QLabel*>("lookInLabel")->text();
                cancel = d->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Cancel)->text();
                filter = d->findChild<QComboBox*>("fileTypeCombo")->currentText();
                d->reject();
            };
            QTimer::singleShot(0, &r.Frame(), readAndClose);
            QtFilePicker picker;
            QVERIFY(picker.OpenFileName(&r.Frame(), "Message File(*.msg)").isEmpty());
            QCOMPARE(lookIn, c.lookIn);
            QCOMPARE(cancel, c.cancel);
            QCOMPARE(filter, QString("Message File(*.msg)"));
        }
        QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"), QString("Look in:"));
    }

    void statusBarGoesBackToItsIdleTextAfterAMenu()
    {
        Rig r;
        r.frame->resize(900, 700);
        r.frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(r.frame.get()));
        const QString idle = QString::fromUtf8("就緒");
        QCOMPARE(r.frame->statusBar()->currentMessage(), idle);
        QMenu* view = r.frame->menuBar()->actions()[2]->menu();
        r.frame->menuBar()->setActiveAction(r.frame->menuBar()->actions()[2]);
        QTRY_VERIFY(view->isVisible());
        view->setActiveAction(view->actions()[0]);
        QTRY_COMPARE(r.frame->statusBar()->currentMessage(), QString::fromUtf8("顯示或隱藏工具列"));
        QTest::keyClick(view, Qt::Key_Escape);
        QTest::keyClick(r.frame->menuBar(), Qt::Key_Escape);
        QTRY_VERIFY(!view->isVisible());
        QTRY_COMPARE(r.frame->statusBar()->currentMessage(), idle);
    }

    void secondStartBringsTheWindowUpThroughTheDirectory()
    {
        Rig r(true);
        const auto dialogs = [&r] { return std::count(r.log.calls.begin(), r.log.calls.end(), "login.dialog"); };
        // Offscreen a minimised window is on the screen, which asks for the login by itself
        // as soon as the window system shows it (whenever a loaded machine gets to that): that
        // login is cancelled, so the server sits minimised with nobody logged in.
        r.login.acceptDialog = false;
        r.frame->showMinimized();
        QTRY_COMPARE(dialogs(), 1);
        QVERIFY(QTest::qWaitForWindowExposed(r.frame.get()));
        QTRY_VERIFY(r.frame->isMinimized());
        QCoreApplication::processEvents();
        QVERIFY(r.login.Hidden());
        QVERIFY(!r.login.LoggedIn());
        QCOMPARE(dialogs(), 1);
        // A second start's restore through the directory asks again, and the login is had.
        r.login.acceptDialog = true;
        QVERIFY(platform::PostToWindowTitled("537Server", {platform::WM_PELOX_ACTIVATE, 0, 0}));
        QTRY_VERIFY(r.login.LoggedIn());
        QCOMPARE(dialogs(), 2);
        QCOMPARE(r.login.records, std::vector<std::uint8_t>({20}));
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
                r.engine.slot.Show(IDI_LINK_OK + (i++ % 5));
                calls.fetch_add(1);
            }
        });
        QTRY_VERIFY(calls.load() > 1000);
        QTRY_VERIFY(r.frame->Tray()->CurrentIcon() != 128);

        std::thread popup([&] {
            r.engine.popups->SetPopupText("GSM 003", "Dialling 0912345678");
            r.engine.popups->PostShowPopup();
        });
        popup.join();
        QTRY_COMPARE(r.frame->Tray()->OpenPopups().size(), std::size_t(1));
        QCOMPARE(r.frame->Tray()->OpenPopups()[0]->Title(), QString("GSM 003"));
        QCOMPARE(r.frame->Tray()->OpenPopups()[0]->Text(), QString("Dialling 0912345678"));

        // The frame goes while the link thread keeps switching icons.
        r.frame.reset();
        const int after = calls.load();
        QTRY_VERIFY(calls.load() > after + 1000);
        stop.store(true);
        link.join();
        QVERIFY(r.engine.slot.Get() == nullptr);
        QCoreApplication::processEvents();
    }

    // The real engine switches the link icon three times an exchange (sending, waiting, good
    // reply). None of that may cost the user-interface thread a wake-up: the frame shows the
    // icon at its own pace, so steady good polls leave the good-reply icon standing, and a
    // controller that falls silent still shows the wait and then the error.
    void linkIconsOfTheRealEngineAtTheFramesPace()
    {
        Rig r(false, true);
        QueuedCalls queued(r.frame.get());
        QVERIFY(r.line->sio->RunLinkThread() == 1);
        QTRY_COMPARE_WITH_TIMEOUT(r.frame->Tray()->CurrentIcon(), IDI_LINK_OK, 10000);

        const auto polls0 = r.line->line.Stats().framesReceived;
        const int queued0 = queued.count;
        std::set<int> shown;
        while (r.line->line.Stats().framesReceived < polls0 + 8) {
            QTest::qWait(10);
            shown.insert(r.frame->Tray()->CurrentIcon());
        }
        const auto polls = r.line->line.Stats().framesReceived - polls0;
        QVERIFY2(queued.count - queued0 < static_cast<int>(polls / 2),
                 qPrintable(QString("%1 queued calls for %2 polls").arg(queued.count - queued0).arg(polls)));
        QCOMPARE(shown, std::set<int>({IDI_LINK_OK}));

        r.line->line.SetFault(1, {SimFaultKind::Silence});
        QTRY_COMPARE_WITH_TIMEOUT(r.frame->Tray()->CurrentIcon(), IDI_LINK_WAITING, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(r.frame->Tray()->CurrentIcon(), IDI_LINK_ERROR, 20000);
        r.line->line.SetFault(1, {});
        QTRY_COMPARE_WITH_TIMEOUT(r.frame->Tray()->CurrentIcon(), IDI_LINK_OK, 20000);
    }

    // ID_DIAL makes the one window or raises it; UM_DIALUP_DONE destroys it and forgets it, and
    // does nothing without one; a broken call's notice hangs up and brings the window up.
    void dialupWindowComesAndGoes()
    {
        Rig r;
        r.engine.mode = LINK_MODEM;
        r.frame->UpdateCommandStates();
        r.frame->OnCommand(ID_DIAL);
        QCOMPARE(r.dialupsOpened, 1);
        QVERIFY(r.dialupPostsTo == r.frame.get());
        QPointer<QDialog> window = r.frame->findChild<QDialog*>("dialup");
        QVERIFY(window);
        window->hide();
        r.frame->OnCommand(ID_DIAL);
        QCOMPARE(r.dialupsOpened, 1);
        QVERIFY(window->isVisible());

        r.frame->Post(UM_DIALUP_DONE, DIALUP_DONE_WPARAM, 0);
        QTRY_VERIFY(window.isNull());
        r.frame->Post(UM_DIALUP_DONE, DIALUP_DONE_WPARAM, 0);
        QCoreApplication::processEvents();
        QCOMPARE(r.dialupsOpened, 1);

        r.frame->Post(UM_TAPI_NOTIFY, TAPI_NOTIFY_DISCONNECTED, 0);
        QTRY_COMPARE(r.dialupsOpened, 2);
        QCOMPARE(r.engine.hangUps, 1);
        QVERIFY(r.messages.shown.isEmpty());
    }

    void tapiNotifyHangsUp()
    {
        Rig r;
        r.frame->Post(UM_TAPI_NOTIFY, 0x4000, 0);
        QTRY_COMPARE(r.engine.hangUps, 1);
        r.frame->Post(UM_DIALUP_DONE, 2, 0);   // no dial-up window: nothing
        QCoreApplication::processEvents();
    }

    void dialogsShowOnlyTheTablesTexts()
    {
        // A language in which every text is its own key, marked.
        std::string bytes = "PELOX-STRINGS 1\n";
        for (const auto& k : BuiltinStrings().Keys()) bytes += k + "=<" + k + ">\n";
        const AppStrings marked(StringTable::Parse(bytes));
        testsupport::TestEnv env;
        platform::Profile profile("537Server");
        CLogin login(profile);
        CAboutDlg about(marked);
        CLoginDialog loginDialog(login, [&marked](std::string_view key) { return marked.Get(key); });
        for (QDialog* d : {static_cast<QDialog*>(&about), static_cast<QDialog*>(&loginDialog)}) {
            QStringList texts{d->windowTitle()};
            for (const QLabel* l : d->findChildren<QLabel*>())
                if (!l->text().isEmpty()) texts << l->text();
            for (const QAbstractButton* b : d->findChildren<QAbstractButton*>()) texts << b->text();
            for (const QString& t : texts) QVERIFY2(t.startsWith("<dialog.") && t.endsWith(">"), qPrintable(t));
        }
        // The English table: the login in English.
        const AppStrings english(StringTable::Load(fs::path(PELOX_RES_DIR) / "Language" / "English.dll"));
        CLoginDialog inEnglish(login, [&english](std::string_view key) { return english.Get(key); });
        QCOMPARE(inEnglish.findChild<QPushButton*>("button1")->text(), QString("Log in"));
        QCOMPARE(inEnglish.findChild<QPushButton*>("button2")->text(), QString("Cancel"));
        QCOMPARE(inEnglish.findChild<QLabel*>("label1093")->text(), QString("Password"));
    }

    void aboutBox()
    {
        AppStrings strings;
        CAboutDlg dlg(strings);
        QCOMPARE(dlg.windowTitle(), QString("About 537Server"));
        QCOMPARE(dlg.findChild<QLabel*>("version")->text(), QString("537Server Program  Version 6.33"));
        QVERIFY(dlg.findChild<QLabel*>("control1359")->text().contains("537Client 7.04"));
        QTimer::singleShot(0, &dlg, [&dlg] { QTest::keyClick(&dlg, Qt::Key_Return); });
        QCOMPARE(dlg.exec(), int(QDialog::Accepted));
    }
};

QTEST_MAIN(MainFrameTest)
#include "MainFrameTest.moc"
