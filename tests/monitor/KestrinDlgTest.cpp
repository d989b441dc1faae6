// The dialog under the offscreen platform, over a fake function table: its controls and
// texts, the anchors, the commands and their messages, monitoring's effect on the controls,
// QRV mode, the tray menu, the About box and the end. Controls are found by object name.

#include "monitor/CAboutDlg.h"
#include "monitor/CKestrinApp.h"
#include "monitor/CKestrinDlg.h"
#include "monitor/KestrinMessages.h"
#include "monitor/KestrinTexts.h"
#include "platform/NamedSemaphore.h"
#include "records/MessageFile.h"
#include "sim/SimAlarmPanel.h"
#include "tests/monitor/FakeKestrinLibrary.h"
#include "tests/support/FakeClock.h"
#include "tests/support/Hex.h"
#include "tests/support/RecordingKestrinMessages.h"
#include "tests/support/TestEnv.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QtTest>

#include <filesystem>
#include <memory>

using testsupport::FromHex;

// QtTest runs init and cleanup around each test slot, so every test starts with a new environment,
// a new fake library and no dialog. A test first scripts the fake and then calls Make, because the
// dialog's set-up already probes the ports and calls the library. After that it drives the
// controls as a user would and compares three records: the fake's calls, the log box and the
// messages shown.
class KestrinDlgTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<testsupport::TestEnv> env;
    std::unique_ptr<FakeKestrinLibrary> fake;
    std::unique_ptr<CKestrinDlg> dlg;
    // The dialog gets a plain pointer to this. As a later member it would be destroyed before dlg,
    // so cleanup has to end the dialog first.
    RecordingKestrinMessages recorder;
    // Stays valid over the tests because init assigns into the same recorder instead of replacing
    // it.
    QStringList& messages = recorder.shown;

    // Builds the dialog and runs its set-up by hand, without showing it; tests that need a real
    // window call show themselves. The settle hook does nothing, so no test spends time there, and
    // the clock stands at 17 May 2024, the date the QRV tests look for in the message file's path.
    void Make(std::string commandLine = {}, std::string dataFolder = {})
    {
        KestrinDlgOptions o;
        o.settle = [](std::chrono::milliseconds) {};
        o.clock = std::make_shared<platform::FakeClock>(platform::LocalTime{2024, 5, 17, 9, 0, 0, 0, 6});
        o.messages = &recorder;
        dlg = std::make_unique<CKestrinDlg>(fake->Api(), commandLine, dataFolder, o);
        dlg->OnInitDialog();
    }
    // Matches class and object name together, so a control of another class counts as missing. A
    // miss ends the whole run with the name, which lets callers use the result unchecked.
    template <class W>
    W* Find(const char* name)
    {
        W* w = dlg->findChild<W*>(name);
        if (!w) qFatal("no control %s", name);
        return w;
    }
    QString LogText() { return Find<QPlainTextEdit>("editLog")->toPlainText(); }

private slots:
    void init()
    {
        env = std::make_unique<testsupport::TestEnv>();
        fake = std::make_unique<FakeKestrinLibrary>();
        // Port numbers count from 0: these are COM1 and COM3. Tests that want other ports change
        // the set before Make.
        fake->availablePorts = {0, 2};
        recorder = {};
    }
    void cleanup()
    {
        // The dialog goes before the fake, since it works through the fake's function table until
        // its end.
        dlg.reset();
        fake.reset();
        env.reset();
    }

    // Pins the state right after set-up, before any command: texts, defaults, which controls are
    // enabled, colours, tab order and the library calls made so far.
    void controlsAndTexts()
    {
        Make();
        QCOMPARE(dlg->windowTitle(), QString("Serial Port Viewer"));
        QCOMPARE(Find<QLabel>("labelPrefix")->text(), QString("7E + LEN + DID(Dec)"));
        QCOMPARE(Find<QLabel>("labelSuffix")->text(), QString("+ ( CTL + Data ...  ) + XOR + SUM"));
        QCOMPARE(Find<QLabel>("labelReceived")->text(), QString("Received"));
        QCOMPARE(Find<QLineEdit>("editDid")->text(), QString("1"));
        const char* buttons[][2] = {{"buttonSend", "&Send"},           {"buttonGet", "&Get Message"},
                                    {"buttonDel", "&Del Message"},     {"buttonClear", "&Clear Message"},
                                    {"buttonStartStop", "Start &Moni"}, {"buttonErase", "&Erase Screen"},
                                    {"buttonExit", "&Exit"}};
        for (auto& b : buttons) QCOMPARE(Find<QPushButton>(b[0])->text(), QString(b[1]));
        QVERIFY(Find<QPushButton>("buttonSend")->isDefault());
        QCOMPARE(Find<QGroupBox>("groupPort")->title(), QString("Communication Port"));
        QCOMPARE(Find<QCheckBox>("checkPeloxMode")->text(), QString("Pelox Mode"));
        QVERIFY(!Find<QCheckBox>("checkPeloxMode")->isChecked());

        auto* baud = Find<QComboBox>("comboBaud");
        QStringList rates;
        for (int i = 0; i < baud->count(); ++i) rates << baud->itemText(i);
        // The order matters too: other tests pick a rate by its index, 5 being 57600.
        QCOMPARE(rates, QStringList({"2400", "4800", "9600", "19200", "38400", "57600"}));
        QCOMPARE(baud->currentText(), QString("9600"));
        auto* parity = Find<QComboBox>("comboParity");
        QCOMPARE(parity->count(), 3);
        QCOMPARE(parity->currentText(), QString("None"));
        QCOMPARE(parity->itemText(2), QString("Odd"));

        for (int i = 1; i <= 9; ++i) {
            auto* r = Find<QRadioButton>(qPrintable(QString("radioCom%1").arg(i)));
            QCOMPARE(r->text(), QString("COM%1").arg(i));
            // Radio button i stands for port i - 1, so ports 0 and 2 enable buttons 1 and 3 only.
            QCOMPARE(r->isEnabled(), i == 1 || i == 3);   // ports 0 and 2 are there
        }
        QVERIFY(Find<QRadioButton>("radioCom1")->isChecked());
        QCOMPARE(Find<QRadioButton>("radioTcpIp")->text(), QString("TCP/IP"));
        // While a COM port exists the TCP/IP road cannot be picked; tcpIpRoadWhenThereIsNoComPort
        // covers the other case.
        QVERIFY(!Find<QRadioButton>("radioTcpIp")->isEnabled());
        QCOMPARE(Find<QLineEdit>("editAddress")->text(), QString("192.168.1.188"));
        QVERIFY(!Find<QLineEdit>("editAddress")->isEnabled());
        QVERIFY(!Find<QLineEdit>("editUnused")->isEnabled());
        QVERIFY(Find<QPlainTextEdit>("editLog")->isReadOnly());

        // Colours of the two edit boxes.
        QCOMPARE(Find<QLineEdit>("editEntry")->palette().color(QPalette::Base), QColor(255, 250, 250));
        QCOMPARE(Find<QPlainTextEdit>("editLog")->palette().color(QPalette::Base), QColor(240, 255, 240));
        QCOMPARE(Find<QLineEdit>("editEntry")->palette().color(QPalette::Text), QColor(0, 0, 0));

        // Tab order from the DID box on, over the controls that take the focus.
        auto nextTab = [this](QWidget* w) {
            // The focus chain is a ring, and the box the walk starts from qualifies itself, so the
            // loop ends at the latest when it comes round again. The parent check also means that
            // the radio buttons must be children of the dialog, not of the group box, or radioCom1
            // would be passed over.
            do w = w->nextInFocusChain();
            while (!(w->focusPolicy() & Qt::TabFocus) || w->parentWidget() != dlg.get());   // not the combos' inner boxes
            return w;
        };
        QWidget* w = Find<QLineEdit>("editDid");
        for (const char* n : {"editEntry", "buttonSend", "buttonGet", "buttonDel", "buttonClear", "buttonStartStop",
                              "comboBaud", "comboParity", "checkPeloxMode", "buttonErase", "buttonExit", "radioCom1"}) {
            w = nextTab(w);
            QCOMPARE(w->objectName(), QString(n));
        }
        QVERIFY(messages.isEmpty());
        // Set-up creates the port and socket objects but opens no port; that waits for the first
        // command or for monitoring. Tests that index into the call list count on these three
        // entries, so the first later call is number 3.
        QCOMPARE(fake->CallsWithoutProbes(), (std::vector<std::string>{"CreatePPort", "PSocketStartup", "CreatePSocket"}));
    }

    void anchorsFollowTheResize()
    {
        Make();
        dlg->show();
        // The starting geometry is read only after the window is really up, so that showing it
        // cannot shift the values compared later.
        QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
        const char* names[] = {"editEntry",  "editLog",   "buttonSend", "buttonExit", "comboBaud", "groupPort",
                               "radioCom1",  "radioTcpIp", "editAddress", "labelPrefix", "editDid"};
        std::map<std::string, QRect> before;
        for (const char* n : names) before[n] = Find<QWidget>(n)->geometry();
        const QSize base = dlg->size();
        // Width and height grow by different amounts, so a control anchored to the wrong axis
        // shows up.
        dlg->resize(base + QSize(120, 80));
        QTRY_COMPARE(dlg->size(), base + QSize(120, 80));
        auto now = [&](const char* n) { return Find<QWidget>(n)->geometry(); };
        // In adjusted the four numbers move the left, top, right and bottom edges. The entry box
        // therefore only widens, the log grows both ways, and the group box below moves down by 80
        // while it widens by 120.
        QCOMPARE(now("editEntry"), before["editEntry"].adjusted(0, 0, 120, 0));
        QCOMPARE(now("editLog"), before["editLog"].adjusted(0, 0, 120, 80));
        QCOMPARE(now("buttonSend"), before["buttonSend"].translated(120, 0));
        QCOMPARE(now("buttonExit"), before["buttonExit"].translated(120, 0));
        QCOMPARE(now("comboBaud"), before["comboBaud"].translated(120, 0));
        QCOMPARE(now("groupPort"), before["groupPort"].adjusted(0, 80, 120, 80));
        QCOMPARE(now("radioCom1"), before["radioCom1"].translated(0, 80));
        QCOMPARE(now("radioTcpIp"), before["radioTcpIp"].translated(0, 80));
        QCOMPARE(now("editAddress"), before["editAddress"].translated(0, 80));
        QCOMPARE(now("labelPrefix"), before["labelPrefix"]);
        QCOMPARE(now("editDid"), before["editDid"]);
        // Never below the laid-out size.
        QCOMPARE(dlg->minimumSize(), base);
    }

    void getMessageShowsItsReplyLine()
    {
        Make();
        // The reply has to be queued before the click, because the exchange runs within it; with
        // nothing queued the fake fails the exchange.
        fake->QueueReply(FromHex("7E 04 01 01 FF 01"));
        QTest::mouseClick(Find<QPushButton>("buttonGet"), Qt::LeftButton);
        // The sent frame can be checked by hand: LEN 04 counts DID, CTL, XOR and SUM; XOR is FF ^
        // 01 ^ 25 = DB; SUM is 01 + 25 + DB = 101 hex, of which the low byte 01 is kept. Sent and
        // received lines share one running number.
        QCOMPARE(LogText(), QString("T 000: 7E 04 01 25 DB 01 \nR 001: 7E 04 01 01 FF 01 "));
        QCOMPARE(recorder.beeps, 1);
        QVERIFY(messages.isEmpty());

        // The erase button empties the box and starts the serial again.
        QTest::mouseClick(Find<QPushButton>("buttonErase"), Qt::LeftButton);
        QCOMPARE(LogText(), QString());
        fake->QueueReply({}, false);
        QTest::mouseClick(Find<QPushButton>("buttonGet"), Qt::LeftButton);
        QCOMPARE(messages, QStringList({"Timeout !"}));
        // The sent line is logged even when no reply comes, and a timeout uses up just that one
        // number, so the next line is 001.
        QCOMPARE(LogText(), QString("T 000: 7E 04 01 25 DB 01 "));

        // The box keeps the log's 32 lines, oldest first.
        for (int i = 0; i < 20; ++i) {
            fake->QueueReply(FromHex("7E 04 01 01 FF 01"));
            QTest::mouseClick(Find<QPushButton>("buttonGet"), Qt::LeftButton);
        }
        const QStringList lines = LogText().split('\n');
        QCOMPARE(lines.size(), 32);
        QCOMPARE(lines.front(), QString("T 009: 7E 04 01 25 DB 01 "));
        QCOMPARE(lines.back(), QString("R 040: 7E 04 01 01 FF 01 "));
    }

    void typedHexIsUpperCasedAndSentWithEnter()
    {
        Make();
        dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
        auto* entry = Find<QLineEdit>("editEntry");
        entry->setFocus();
        // Real key events are needed here, since the upper-casing is checked as it happens to
        // typed text.
        QTest::keyClicks(entry, "2a 0b");
        QCOMPARE(entry->text(), QString("2A 0B"));
        auto* did = Find<QLineEdit>("editDid");
        did->setText("7");
        fake->QueueReply(FromHex("7E 04 07 01 F9 01"));
        // Enter in the entry box reaches Send because that is the default button.
        QTest::keyClick(entry, Qt::Key_Return);
        // The library is handed only the DID and the typed bytes; start byte, length and check
        // bytes are not part of the call.
        QCOMPARE(fake->CallsWithoutProbes().back(), std::string("ReadWritePComm(07 2A 0B)"));
        // Send adds the time taken to the reply line, which Get does not. The figure varies from
        // run to run, so only the text around it is compared.
        QVERIFY(LogText().contains("R 001: 7E 04 07 01 F9 01  ("));
        QVERIFY(LogText().contains("ms)"));
    }

    void badDidSendsNothing()
    {
        Make();
        // Drops the set-up's calls, so that the list at the end must be empty.
        fake->ClearCalls();
        // 0 and 256 are numbers outside the range, while "x" is no number at all and gets a
        // message of its own.
        for (const char* text : {"0", "256", "x"}) {
            Find<QLineEdit>("editDid")->setText(text);
            QTest::mouseClick(Find<QPushButton>("buttonGet"), Qt::LeftButton);
        }
        QCOMPARE(messages, QStringList({TXT_DID_RANGE, TXT_DID_RANGE, TXT_DID_NOT_NUMBER}));
        QVERIFY(fake->CallsWithoutProbes().empty());
    }

    void anotherRadioClosesThePort()
    {
        Make();
        fake->QueueReply(FromHex("7E 04 01 01 FF 01"));
        // This first command opens COM1; without an open port the change of radio button would
        // have nothing to close.
        QTest::mouseClick(Find<QPushButton>("buttonGet"), Qt::LeftButton);
        fake->ClearCalls();
        QTest::mouseClick(Find<QRadioButton>("radioCom3"), Qt::LeftButton);
        // Picking another port closes the old one at once but opens nothing yet.
        QCOMPARE(fake->CallsWithoutProbes(), std::vector<std::string>{"ClosePComm"});
        QCOMPARE(dlg->Connection().PortIndex(), 2);
        fake->QueueReply(FromHex("7E 04 01 01 FF 01"));
        QTest::mouseClick(Find<QPushButton>("buttonGet"), Qt::LeftButton);
        // The list was not cleared again, so entry 0 is still ClosePComm and entry 1 is the first
        // call of the new command: the new port is opened only now.
        QCOMPARE(fake->CallsWithoutProbes()[1], std::string("OpenPComm(2)"));
    }

    void monitoringLocksTheCommandsAndThePort()
    {
        Make();
        auto* start = Find<QPushButton>("buttonStartStop");
        // Picks 57600 and the second parity entry, both different from the defaults, so that the
        // calls below prove the boxes are read.
        Find<QComboBox>("comboBaud")->setCurrentIndex(5);
        Find<QComboBox>("comboParity")->setCurrentIndex(1);
        // Queued before the start, as the monitor thread may read as soon as it runs.
        fake->QueueBatch(FromHex("01 02 03 7E"));
        QTest::mouseClick(start, Qt::LeftButton);
        QCOMPARE(start->text(), QString("Stop Moni"));
        for (const char* n : {"buttonSend", "buttonGet", "buttonDel", "buttonClear", "buttonErase", "radioCom1", "radioCom3"})
            QVERIFY2(!Find<QWidget>(n)->isEnabled(), n);
        QVERIFY(Find<QPushButton>("buttonExit")->isEnabled());
        QVERIFY(dlg->IsAnimating());
        // The thread's batch arrives through a queued call.
        QTRY_COMPARE(LogText(), QString("R 000: 01 02 03 7E "));

        QTest::mouseClick(start, Qt::LeftButton);
        QCOMPARE(start->text(), QString("Start &Moni"));
        QVERIFY(!dlg->IsAnimating());
        QCOMPARE(dlg->TrayIcon()->toolTip(), QString("Comm Monitor"));
        for (const char* n : {"buttonSend", "buttonGet", "buttonDel", "buttonClear", "buttonErase", "radioCom1", "radioCom3"})
            QVERIFY2(Find<QWidget>(n)->isEnabled(), n);
        // Stopping gives back only the ports that exist; COM2 must not be enabled along with the
        // rest.
        QVERIFY(!Find<QWidget>("radioCom2")->isEnabled());
        const auto calls = fake->CallsWithoutProbes();
        // The first three calls come from the start and use the chosen rate and parity. The last
        // two come from the stop, which puts the line back to 9600 without parity for the commands
        // and leaves the port open. Reads are only counted by the fake, so however often the
        // thread polls, they do not show up here.
        QCOMPARE(std::vector<std::string>(calls.end() - 5, calls.end()),
                 (std::vector<std::string>{"OpenPComm(0)", "SetCommType(0)", "ConfigPCommParity(57600,1)", "SetCommType(1)",
                                           "ConfigPCommParity(9600,0)"}));
    }

    // A dialog put away into the tray or minimised has no blinking cursor: the blink would
    // repaint a window nobody sees twice a second.
    void aDialogPutAwayHasNoBlinkingCursor()
    {
        // The named semaphore stands for a running 537Server; without it QRV mode would show a
        // message and not monitor. The handle is kept to the end of the test.
        auto server = platform::NamedSemaphore::Create("McuMsgServer");
        const int flashTime = QApplication::cursorFlashTime();
        // With a system setting of 0 the checks for a still cursor below would prove nothing.
        QVERIFY(flashTime > 0);
        Make("QRV", env->DataDir().string());
        QVERIFY(dlg->Monitor().IsRunning());
        // QRV mode puts the dialog away by itself during set-up. The flash time belongs to the
        // whole application, so it must come back to its old value whenever the window does.
        QCOMPARE(QApplication::cursorFlashTime(), 0);
        dlg->OnTrayMinMax();   // back on the screen
        QCOMPARE(QApplication::cursorFlashTime(), flashTime);
        dlg->showMinimized();
        // The change of window state may arrive only through the event loop, hence the retry.
        QTRY_COMPARE(QApplication::cursorFlashTime(), 0);
        dlg->OnTrayMinMax();
        QCOMPARE(QApplication::cursorFlashTime(), flashTime);
    }

    // The tray animation shows frames drawn once: a frame comes back as the same icon.
    void trayAnimationReusesItsFrames()
    {
        Make();
        QTest::mouseClick(Find<QPushButton>("buttonStartStop"), Qt::LeftButton);
        QVERIFY(dlg->IsAnimating());
        QTimer* animation = nullptr;
        // The timer has no name to look up, so it is told apart by being active with an interval
        // of 500 ms.
        for (QTimer* t : dlg->findChildren<QTimer*>())
            if (t->isActive() && t->interval() == 500) animation = t;
        QVERIFY(animation);
        std::vector<qint64> shown;
        for (int step = 0; step < 8; ++step) {
            // Fires the tick directly instead of waiting four seconds for eight of them. No events
            // are processed between the steps, so each pass moves the animation by exactly one
            // frame.
            QVERIFY(QMetaObject::invokeMethod(animation, "timeout"));
            shown.push_back(dlg->TrayIcon()->icon().cacheKey());
        }
        // Equal cache keys mean the same icon and not merely an equal picture. The frames repeat
        // after four steps: step 4 must match step 0, and step 7 step 3.
        for (std::size_t i = 4; i < shown.size(); ++i) QCOMPARE(shown[i], shown[i - 4]);
        // One icon shown all the time would pass the loop above, so two neighbouring frames must
        // differ.
        QVERIFY(shown[0] != shown[1]);
    }

    // Both boxes can be typed into, so their text need not name an entry; monitoring then falls
    // back to the defaults instead of passing on 115200.
    void typedBoxTextThatNamesNoEntryMonitorsAt9600None()
    {
        Make();
        Find<QComboBox>("comboBaud")->setEditText("115200");
        Find<QComboBox>("comboParity")->setEditText("Mark");
        auto* start = Find<QPushButton>("buttonStartStop");
        QTest::mouseClick(start, Qt::LeftButton);
        QTest::mouseClick(start, Qt::LeftButton);
        QCOMPARE(fake->CallsWithoutProbes()[3], std::string("OpenPComm(0)"));
        // Entries 0 to 2 are the set-up, 3 the open, 4 the communication type and 5 the settings
        // used for monitoring. The index matters because the stop makes the same 9600 call later,
        // so a search through the list would prove nothing.
        QCOMPARE(fake->CallsWithoutProbes()[5], std::string("ConfigPCommParity(9600,0)"));
    }

    void tcpIpRoadWhenThereIsNoComPort()
    {
        // Has to come before Make, since set-up picks the road from the ports it finds.
        fake->availablePorts = {};
        Make();
        QVERIFY(Find<QRadioButton>("radioTcpIp")->isChecked());
        for (int i = 1; i <= 9; ++i) QVERIFY(!Find<QRadioButton>(qPrintable(QString("radioCom%1").arg(i)))->isEnabled());
        QTest::mouseClick(Find<QPushButton>("buttonStartStop"), Qt::LeftButton);
        // Monitoring works on a COM port only, so the start is refused with a message.
        QCOMPARE(messages, QStringList({TXT_SELECT_PORT}));
        // The exchange of the next command keeps the road.
        fake->QueueReply(FromHex("7E 04 01 01 FF 01"));
        QTest::mouseClick(Find<QPushButton>("buttonGet"), Qt::LeftButton);
        // The same DID 1 and command 25 as over a COM port, now through the socket.
        QCOMPARE(fake->CallsWithoutProbes().back(), std::string("ReadWritePSocket(01 25)"));
        QCOMPARE(dlg->Connection().PortIndex(), TCPIP_PORT_INDEX);
    }

    void setUpThatEndsEarlyCallsNothingMissing()
    {
        // Set-up stops at its first step, so neither the socket library nor the socket is ever
        // created.
        fake->createPortFails = true;
        Make();
        QCOMPARE(messages, QStringList({TXT_NO_PORT_OBJECT}));
        QTest::mouseClick(Find<QPushButton>("buttonGet"), Qt::LeftButton);
        QTest::mouseClick(Find<QPushButton>("buttonStartStop"), Qt::LeftButton);
        QCOMPARE(fake->CallsWithoutProbes(), std::vector<std::string>{"CreatePPort"});
        // One message from set-up and one for each click: both commands are refused before they
        // reach the library.
        QCOMPARE(messages.size(), 3);
    }

    void qrvWithoutTheServerSaysSo()
    {
        // No test semaphore is created here, which to the dialog means that 537Server is not
        // running.
        Make("QRV");
        QVERIFY(dlg->IsQrvMode());
        QCOMPARE(messages, QStringList({TXT_RUN_SERVER}));
        QVERIFY(!dlg->Monitor().IsRunning());
        // Without a tray (offscreen) the window is minimised instead of hidden for good.
        QCOMPARE(dlg->IsHiddenInTray(), QSystemTrayIcon::isSystemTrayAvailable());
    }

    void qrvFeedsTheMessageFilesAndTheTrayTipTellsOfHeldRecords()
    {
        auto server = platform::NamedSemaphore::Create("McuMsgServer");
        auto busy = platform::NamedSemaphore::Open("McuMsgServer");
        // Taking the semaphore through a second handle makes the server look busy, so a finished
        // record has to wait instead of being written.
        QVERIFY(server && busy && busy->TryWait());   // 537Server is busy at first
        const std::string record = SimAlarmPanel::MakeRecord({});
        // In QRV mode monitoring starts inside Make, so the record must be waiting before that.
        fake->QueueBatch({record.begin(), record.end()});
        Make("QRV", env->DataDir().string());
        QVERIFY(messages.isEmpty());
        QVERIFY(dlg->Monitor().IsRunning());
        QTRY_COMPARE(dlg->TrayIcon()->toolTip(), QString(TXT_TRAY_HELD_BACK));
        busy->Release();
        const auto file = MessageFile::PathFor(env->DataDir().string(), 2024, 5, 17);
        // One record makes 100 bytes. The file appears only after the release, and its existence
        // is tested first because file_size throws for a missing file.
        QTRY_VERIFY(std::filesystem::exists(file) && std::filesystem::file_size(file) == 100);
        QTRY_COMPARE(dlg->TrayIcon()->toolTip(), QString(TXT_TRAY_TIP));
        // The log stays empty: in QRV mode the bytes are records, not lines.
        QCOMPARE(LogText(), QString());
    }

    void qrvRecordsDroppedFromAFullQueueAreCountedInTheTrayTip()
    {
        auto server = platform::NamedSemaphore::Create("McuMsgServer");
        auto busy = platform::NamedSemaphore::Open("McuMsgServer");
        QVERIFY(server && busy && busy->TryWait());
        Make("QRV", env->DataDir().string());
        QVERIFY(dlg->Monitor().IsRunning());
        // Again with a queue of two, three records coming while 537Server is busy.
        QTest::mouseClick(Find<QPushButton>("buttonStartStop"), Qt::LeftButton);
        dlg->Monitor().SetQrvQueueLimit(2);
        std::string records;
        // Different seconds keep the three records distinct; they reach the monitor as one batch.
        for (int second : {1, 2, 3}) {
            SimQrvRecord r;
            r.second = second;
            records += SimAlarmPanel::MakeRecord(r);
        }
        fake->QueueBatch({records.begin(), records.end()});
        QTest::mouseClick(Find<QPushButton>("buttonStartStop"), Qt::LeftButton);
        QVERIFY(dlg->Monitor().IsRunning());
        // Three records against room for two: one is lost and counted.
        QTRY_COMPARE(dlg->TrayIcon()->toolTip(), QString::asprintf(TXT_TRAY_RECORDS_LOST, 1ull));
        busy->Release();
        const auto file = MessageFile::PathFor(env->DataDir().string(), 2024, 5, 17);
        // The two records that stayed in the queue are written after the release, 100 bytes each.
        QTRY_VERIFY(std::filesystem::exists(file) && std::filesystem::file_size(file) == 200);
        // Unlike the tip for held records, this one stays after the queue has drained, since what
        // was lost does not come back.
        QCOMPARE(dlg->TrayIcon()->toolTip(), QString::asprintf(TXT_TRAY_RECORDS_LOST, 1ull));   // still told
    }

    void endReleasesEverythingAndKeepsThePort()
    {
        Make();
        // A port other than the default, so that the saved value checked at the end must come from
        // this choice.
        QTest::mouseClick(Find<QRadioButton>("radioCom3"), Qt::LeftButton);
        QTest::mouseClick(Find<QPushButton>("buttonStartStop"), Qt::LeftButton);
        QVERIFY(dlg->Monitor().IsRunning());
        fake->ClearCalls();
        QTest::mouseClick(Find<QPushButton>("buttonExit"), Qt::LeftButton);
        // Leaving during monitoring first stops it and restores the line settings, then closes the
        // port, and only then deletes the port and socket objects; the socket clean-up comes last.
        QCOMPARE(fake->CallsWithoutProbes(),
                 (std::vector<std::string>{"SetCommType(1)", "ConfigPCommParity(9600,0)", "ClosePComm", "DeletePPort",
                                           "DeletePSocket", "PSocketCleanup"}));
        // A new profile object reads back what the dialog stored at its end: port 2 is COM3.
        KestrinProfile profile;
        QCOMPARE(profile.Port(), 2);
        QVERIFY(profile.Placement().has_value());
    }

    void trayMenu()
    {
        Make();
        QStringList items;
        for (QAction* a : dlg->TrayMenu()->actions()) items << (a->isSeparator() ? QString("-") : a->text());
        QCOMPARE(items, QStringList({"&Min/Max Window", "-", "E&xit"}));
        QCOMPARE(dlg->TrayIcon()->toolTip(), QString("Comm Monitor"));
        dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
        dlg->OnTrayMinMax();   // hides (into the tray, or minimised without one)
        QVERIFY(!dlg->isVisible() || dlg->isMinimized());
        dlg->OnTrayMinMax();
        QTRY_VERIFY(dlg->isVisible() && !dlg->isMinimized());
        // The spy must exist before the menu entry is triggered, or it would miss the signal.
        QSignalSpy finished(dlg.get(), &QDialog::finished);
        dlg->TrayMenu()->actions().back()->trigger();   // "E&xit" ends as "&Exit" does
        QCOMPARE(finished.count(), 1);
    }

    void aboutBox()
    {
        CAboutDlg about;
        QCOMPARE(about.windowTitle(), QString("About Kestrin"));
        QCOMPARE(about.findChild<QLabel*>("textVersion")->text(), QString("Kestrin Version 1.0"));
        QVERIFY(about.findChild<QLabel*>("textVersion")->font().bold());
        // The notice carries the current year, so the expected text is built from today's date and
        // the test does not age.
        QVERIFY(about.findChild<QLabel*>("textNotice")->text().endsWith(
            QString("%1 Pelox. All rights reserved.").arg(QDate::currentDate().year())));
        QVERIFY(about.findChild<QLabel*>("linkMaker")->text().contains(TXT_MAKER_URL));
        Make();
        QCOMPARE(dlg->findChild<QAction*>("actionAbout")->text(), QString("&About Kestrin..."));
    }

    void applicationEndsWithTheMessageOfAMissingLibrary()
    {
        // The application gets the recorder directly, so its message is caught although no dialog
        // is ever made.
        CKestrinApp app(&recorder);
        QVERIFY(!app.InitInstance(env->Root() / "empty", {}));
        QCOMPARE(messages, QStringList({TXT_NO_PELOXCOMM}));
        QVERIFY(!app.Dialog());
    }

    void applicationWithTheRealLibrariesShowsTheDialog()
    {
        // Points the COM names at a device that does not exist, so the real library finds no port
        // whatever the machine has. That is why the dialog must come up on the TCP/IP road below.
        for (int n = 1; n <= 10; ++n)
            env->LinkDevice("COM" + std::to_string(n), env->Root() / "no-such-device");
        platform::Profile("Kestrin").WriteString("Settings", "PathName", "/srv/qrv");
        CKestrinApp app(&recorder);
        // An argument other than "QRV" leaves the dialog in its normal mode and on the screen.
        QVERIFY(app.InitInstance(KESTRIN_DIR, {"-x"}));
        QVERIFY(app.Dialog());
        QVERIFY(app.Dialog()->isVisible());
        QVERIFY(!app.Dialog()->IsQrvMode());
        QCOMPARE(app.Dialog()->Connection().PortIndex(), TCPIP_PORT_INDEX);
        // No event loop runs here, so the test ends the dialog itself while the application object
        // still exists.
        app.Dialog()->reject();
    }
};

// Supplies main with a QApplication, which the widgets need before the first one is built.
QTEST_MAIN(KestrinDlgTest)
#include "KestrinDlgTest.moc"
