// The settings dialogs and the dial-up window under the offscreen platform: their widgets from
// the logic, input back into it, the refusals, and every way out; the modal wait.

#include "server/settings/CAccessDialog.h"
#include "server/settings/CPasswordDialog.h"
#include "server/settings/CCommSetDialog.h"
#include "server/settings/CDialupDialog.h"
#include "server/settings/CDutyTypeSelDialog.h"
#include "server/settings/ImportProgressDialog.h"
#include "server/settings/McuPollDialog.h"
#include "server/tools/network/CMcu537Dialog.h"
#include "server/settings/NetworkPlan.h"
#include "server/dialogs/ModalWait.h"
#include "server/dialogs/QtDialogHost.h"

#include "protocol/NetworkForm.h"
#include "server/app/ControllerNames.h"
#include "server/app/AppProfile.h"
#include "server/dialogs/ToolWindow.h"
#include "tests/settings/DialupFakes.h"
#include "tests/settings/SettingsFixture.h"
#include "tests/support/RecordingFilePicker.h"
#include "tests/support/RecordingMessages.h"
#include "tests/support/WaitFor.h"
#include "tests/support/ScriptedLink.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QApplication>
#include <QProgressBar>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>

#include <atomic>
#include <thread>

// Drives each settings window twice over: the logic object is given its data and OnInitDialog,
// then a ToolWindow of the matching dialog class is built on it and shown. Input goes through the
// real widgets, and the outcome is read from the logic, the shared block or the recorded messages,
// so both directions of the binding are covered. A Rig supplies the fakes and a fresh set of
// recorders for the tests that need them. The private slots are the test cases, while the helpers
// above them stay outside that section so that QtTest does not run them. The import and wait tests
// need no Rig, since they check threads and nested event loops instead of data.
class SettingsDialogsTest : public QObject {
    Q_OBJECT

    struct Rig : settingstest::SettingsRig {
        testsupport::ScriptedLink link;
        platform::Profile profile{"537Server"};
        AppStrings strings;
        RecordingMessages messages;
        RecordingFilePicker files;
        // Declared after strings, messages and files because members are constructed in
        // declaration order and the host is built from those three.
        QtDialogHost qtHost{strings, messages, files, nullptr};
        // The base class has already created the data folder when this body runs, so the name file
        // can be written straight into it. It has to be there before a test builds its logic on
        // that folder.
        Rig() { settingstest::Spit(env.DataDir() / CONTROLLER_NAME_FILE, DefaultControllerNameFile()); }
    };

    template <class W>
    static W* Find(QWidget& dlg, int id)
    {
        // Widgets are found by object name, "id" plus the control number, so control 1 is "id1".
        // The result is null when no child of type W has that name, which also happens when the
        // number is right but the widget class is wrong.
        return dlg.findChild<W*>(QString("id%1").arg(id));
    }
    static void Choose(QComboBox* combo, int index)
    {
        combo->setCurrentIndex(index);
        // setCurrentIndex sends currentIndexChanged but not activated, which Qt keeps for a choice
        // made by the user. Sending it by hand makes the dialog react as it would to a real pick.
        emit combo->activated(index);
    }

private slots:
    void networkPlanDialogPagesRefusesAndCommits()
    {
        Rig r;
        r.Share().networkForm = NET_FORM_5XX_6XXE;
        // A value other than 0 or 1, so the last check can tell a restored value from one that was
        // merely cleared.
        r.Share().pollSuspend = 3;
        // Node 250 is row 2 of page 31, as a page holds eight nodes: 31 * 8 + 2.
        r.Share().tcpPort[250] = 4001;
        McuPoll logic(r.link, r.qtHost, r.engine, r.profile, r.env.DataDir());
        logic.OnInitDialog();
        ToolWindow<McuPollDialog> dlg(logic, r.strings, nullptr);
        dlg.show();
        QCOMPARE(dlg.windowTitle(), QString("選出要查詢訊息的站號"));
        auto* row0 = Find<QCheckBox>(dlg, IDC_POLL_CHECK);
        QVERIFY(row0);
        QCOMPARE(row0->text(), QString("000"));
        // Node 0 cannot be chosen for polling, so its row is locked on page 0.
        QVERIFY(!row0->isEnabled());
        QCOMPARE(Find<QComboBox>(dlg, IDC_TYPE_COMBO + 1)->count(), 18);
        QCOMPARE(Find<QComboBox>(dlg, IDC_FORM_COMBO)->currentIndex(), 1);

        // The same eight rows now show nodes 248 to 255, and row 7 is 31 * 8 + 7 = 255.
        Choose(Find<QComboBox>(dlg, IDC_PAGE_COMBO), 31);
        QCOMPARE(Find<QCheckBox>(dlg, IDC_POLL_CHECK + 7)->text(), QString("255"));
        QVERIFY(!Find<QLineEdit>(dlg, IDC_PORT_EDIT + 7)->isEnabled());
        // Row 0 is node 248 here. It must be enabled again, because the widget was locked while it
        // stood for node 0.
        QVERIFY(Find<QCheckBox>(dlg, IDC_POLL_CHECK)->isEnabled());
        QCOMPARE(Find<QLineEdit>(dlg, IDC_PORT_EDIT + 2)->text(), QString("4001"));

        Find<QCheckBox>(dlg, IDC_POLL_CHECK + 1)->setChecked(true);
        // One above the 9001 named in the refusal, and the later 9001 is accepted, so the two
        // values test both sides of the upper limit.
        Find<QLineEdit>(dlg, IDC_PORT_EDIT + 2)->setText("9002");
        Find<QLineEdit>(dlg, IDC_ADDRESS_EDIT + 2)->setText("10.0.0.9");
        // Control 1 is the OK button in these dialogs.
        Find<QPushButton>(dlg, 1)->click();
        QCOMPARE(r.messages.shown.size(), 1);
        QVERIFY(r.messages.shown[0].contains("9001"));
        QVERIFY(dlg.isVisible());
        // A refused OK leaves the dialog open, so polling must remain suspended; the earlier value
        // 3 may come back only when the dialog ends.
        QCOMPARE(r.Share().pollSuspend, 1);

        Find<QLineEdit>(dlg, IDC_PORT_EDIT + 2)->setText("9001");
        Find<QPushButton>(dlg, 1)->click();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        // Row 1 of page 31, so 31 * 8 + 1 = 249. The tick made before the refused OK is still
        // there for the second one.
        QCOMPARE(r.Share().pollNode[249], 1);
        QCOMPARE(r.Share().tcpPort[250], 9001);
        // The first octet goes into the highest byte: 10 becomes 0x0A and the closing 9 is the
        // lowest byte.
        QCOMPARE(r.Share().tcpAddress[250], 0x0A000009u);
        QCOMPARE(r.Share().pollSuspend, 3);
    }

    void networkPlanDialogEscapeRestoresPolling()
    {
        Rig r;
        r.Share().pollSuspend = 0;
        McuPoll logic(r.link, r.qtHost, r.engine, r.profile, r.env.DataDir());
        logic.OnInitDialog();
        ToolWindow<McuPollDialog> dlg(logic, r.strings, nullptr);
        dlg.show();
        // Opening alone suspends polling, before any input.
        QCOMPARE(r.Share().pollSuspend, 1);
        QTest::keyClick(&dlg, Qt::Key_Escape);
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        // Leaving by Escape must put back the value found at opening, here 0, just as OK does.
        QCOMPARE(r.Share().pollSuspend, 0);
    }

    void readerTablesDialogRefusesThenCommits()
    {
        Rig r;
        CMcu537 logic(r.link, r.qtHost);
        // Set before OnInitDialog so that the dialog opens on entry 63 with its kind already
        // filled in.
        logic.Kinds()[63] = 1;
        bool committed = false;
        // The assignment yields true, so the callback both records the call and reports success to
        // the logic.
        logic.SetCommit([&](const CMcu537&) { return committed = true; });
        logic.OnInitDialog();
        ToolWindow<CMcu537Dialog> dlg(logic, r.strings, nullptr);
        dlg.show();
        QCOMPARE(dlg.windowTitle(), QString("318上的537E站號"));
        QCOMPARE(Find<QComboBox>(dlg, IDC_537_318_COMBO)->currentIndex(), 63);
        QCOMPARE(Find<QComboBox>(dlg, IDC_537_KIND_COMBO)->currentText(), QString("537E"));
        Find<QLineEdit>(dlg, IDC_537_ENTRY + 4)->setText("300");
        // Changing the range has to take in the entries on screen first, so the 300 typed above is
        // checked here and not only at OK.
        Choose(Find<QComboBox>(dlg, IDC_537_RANGE_COMBO), 3);
        QCOMPARE(r.messages.shown.size(), 1);
        QVERIFY(r.messages.shown[0].contains("254"));
        // Choose had already moved the combo to 3; the dialog must set it back to 0 so that the
        // range shown still matches the entries shown.
        QCOMPARE(Find<QComboBox>(dlg, IDC_537_RANGE_COMBO)->currentIndex(), 0);
        Find<QLineEdit>(dlg, IDC_537_ENTRY + 4)->setText("44");
        Find<QPushButton>(dlg, 1)->click();
        QVERIFY(committed);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        // Each of the 318 positions owns 256 consecutive entries, so entry 4 of position 63 is at
        // 63 * 256 + 4 = 16132.
        QCOMPARE(logic.SubNodes()[63 * 256 + 4], std::uint8_t(44));
    }

    // The records run on a worker; the dialog closes when they are done.
    void importProgressRunsTheJobOffTheInterfaceThread()
    {
        AppStrings strings;
        ImportProgressDialog progress(strings, nullptr);
        const auto ui = std::this_thread::get_id();
        // A plain variable is enough, because it is read only after Run has returned and the
        // worker has finished.
        std::thread::id worker;
        progress.Run(3, [&](ImportProgress& p) {
            worker = std::this_thread::get_id();
            for (std::size_t i = 1; i <= 3; ++i) p.done = i;
        });
        QVERIFY(worker != ui);
        // No modal window may be left behind once Run returns, or it would go on blocking input.
        QVERIFY(!QApplication::activeModalWidget());
    }

    // The program's end leaves the dialog's loop: the worker is told to stop and joined first.
    void importProgressStopsTheWorkerWhenTheProgramEnds()
    {
        AppStrings strings;
        ImportProgressDialog progress(strings, nullptr);
        // Queued before Run, since Run does not return until the job is over. The timer fires
        // inside the dialog's own event loop.
        QTimer::singleShot(50, [] {
            if (auto* w = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                QTest::keyClick(w, Qt::Key_Escape);   // not a way out while the worker runs
                QVERIFY(w->isVisible());
                w->done(QDialog::Rejected);           // as QCoreApplication::exit ends it
            }
        });
        std::atomic<bool> stoppedByRequest{false};
        // This job ends only when stop is set. If leaving the dialog did not set it, Run would
        // wait for the worker without end and the test would hang.
        progress.Run(10, [&](ImportProgress& p) {
            while (!p.stop.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            stoppedByRequest = true;
        });
        QVERIFY(stoppedByRequest.load());
    }

    // The account editor at levels 63 and 10: the combos follow the level, the password field
    // never shows what is stored, a refused switch keeps the account; the rights dialog's OK.
    void accountEditorAndRightsDialog()
    {
        Rig r;
        // The pairs fill accounts 0 and 1 in turn, so account 1 has the password "pw1" that the
        // field below must not show.
        AccountTable t = AccountTable::Defaults({"plome", "pw0", "kandrilowa", "pw1"});
        t.SetLevel(2, 10);
        t.SetName(2, "clerk");
        {
            // Opened for account 1, at level 63, which may pick another account and change levels.
            CPassword logic(r.link, r.qtHost, t, 1);
            logic.OnInitDialog();
            ToolWindow<CPasswordDialog> dlg(logic, r.strings, nullptr);
            dlg.show();
            QCOMPARE(dlg.windowTitle(), QString("使用者通行密碼設定"));
            auto* account = Find<QComboBox>(dlg, IDC_ACCOUNT_COMBO);
            auto* password = Find<QLineEdit>(dlg, IDC_PASSWORD_EDIT);
            QVERIFY(account->isEnabled());
            QCOMPARE(account->count(), 120);
            QCOMPARE(Find<QComboBox>(dlg, IDC_LEVEL_COMBO)->currentText(), QString("63"));
            QCOMPARE(password->text(), QString());
            QCOMPARE(password->echoMode(), QLineEdit::Password);
            // The refusal expected below rests on "clerks" counting as taken beside the "clerk" of
            // account 2, although the two strings are not equal.
            Find<QLineEdit>(dlg, IDC_NAME_EDIT)->setText("clerks");
            Choose(account, 2);
            QCOMPARE(r.messages.shown.size(), 1);
            QCOMPARE(r.messages.shown[0], QString("用戶名稱已經存在了"));
            QCOMPARE(r.messages.errorIcons, QList<bool>{true});   // the stop icon
            // The combo already stood at 2 when the refusal came, so the dialog has to move it
            // back. The name field then returns to the stored name and the typed one is dropped.
            QCOMPARE(account->currentIndex(), 1);
            QCOMPARE(Find<QLineEdit>(dlg, IDC_NAME_EDIT)->text(), QString("kandrilowa"));
        }
        {
            // The same table opened for account 2 at level 10: both combos are locked, but its own
            // password can still be changed.
            CPassword logic(r.link, r.qtHost, t, 2);
            logic.OnInitDialog();
            ToolWindow<CPasswordDialog> dlg(logic, r.strings, nullptr);
            dlg.show();
            QVERIFY(!Find<QComboBox>(dlg, IDC_ACCOUNT_COMBO)->isEnabled());
            QVERIFY(!Find<QComboBox>(dlg, IDC_LEVEL_COMBO)->isEnabled());
            QCOMPARE(Find<QComboBox>(dlg, IDC_LEVEL_COMBO)->currentText(), QString("10"));
            Find<QLineEdit>(dlg, IDC_PASSWORD_EDIT)->setText("secret");
            Find<QPushButton>(dlg, 1)->click();
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
            // Read from the logic's own Accounts(), which is where an accepted edit is found.
            QCOMPARE(logic.Accounts().Password(2), std::string_view("secret"));
        }
        CAccess rights(r.link, r.qtHost, DefaultAccessLevels());
        rights.OnInitDialog();
        ToolWindow<CAccessDialog> dlg(rights, r.strings, nullptr);
        dlg.show();
        QCOMPARE(dlg.windowTitle(), QString("操作權限"));
        QCOMPARE(Find<QComboBox>(dlg, IDC_SETTINGS_LEVEL)->currentText(), QString("10"));
        // In this combo the index is the level itself, so index 11 must be stored as level 11.
        Find<QComboBox>(dlg, IDC_SETTINGS_LEVEL)->setCurrentIndex(11);
        Find<QPushButton>(dlg, 1)->click();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(int(rights.Levels()[ACCESS_SETTINGS]), 11);
    }

    // The communication settings: the modem's radio by its name, 8000 ms shown at the slider's
    // end and kept by an OK without a move; a move reaches the interval text.
    void commSettingsDialog()
    {
        Rig r;
        {
            // The second value is the interval in steps of 100 ms, so 80 means 8000 ms. The slider
            // ends at 50, which is why the dialog shows 5000ms.
            CCommSet logic(r.link, r.qtHost, r.profile, {"Hayes Modem", 80, true, "/srv/", 0});
            logic.OnInitDialog();
            ToolWindow<CCommSetDialog> dlg(logic, r.strings, nullptr);
            dlg.show();
            QCOMPARE(dlg.windowTitle(), QString("通訊埠設定"));
            auto* modem = Find<QRadioButton>(dlg, COMM_LINK_RADIOS[COMM_CHOICE_MODEM]);
            QCOMPARE(modem->text(), QString("Hayes Modem"));
            QVERIFY(modem->isEnabled());
            QVERIFY(Find<QRadioButton>(dlg, 1071)->isChecked());
            QCOMPARE(Find<QSlider>(dlg, IDC_COMM_INTERVAL_SLIDER)->value(), 50);
            QCOMPARE(Find<QLabel>(dlg, IDC_COMM_INTERVAL_TEXT)->text(), QString("5000ms"));
            QVERIFY(Find<QLineEdit>(dlg, IDC_COMM_SERVER_FOLDER)->isReadOnly());
            Find<QRadioButton>(dlg, 1074)->click();
            Find<QPushButton>(dlg, 1)->click();
            // Still 80 and not 50: the slider's clamped position may replace the stored interval
            // only after the user moves it.
            QCOMPARE(logic.Result().intervalPosition, 80);
            QCOMPARE(logic.Result().linkChoice, COMM_CHOICE_SERVER);
        }
        // With an empty modem name the radio takes the general caption and is disabled, yet it
        // stays checked because the stored choice is the modem.
        CCommSet logic(r.link, r.qtHost, r.profile, {"", 5, false, "", COMM_CHOICE_MODEM});
        logic.OnInitDialog();
        ToolWindow<CCommSetDialog> dlg(logic, r.strings, nullptr);
        dlg.show();
        auto* modem = Find<QRadioButton>(dlg, COMM_LINK_RADIOS[COMM_CHOICE_MODEM]);
        QCOMPARE(modem->text(), QString("經由數據機"));
        QVERIFY(!modem->isEnabled());
        QVERIFY(modem->isChecked());
        // triggerAction moves the slider as a click on its groove would, and sends
        // actionTriggered, which setValue would not. The page step is 10, so 5 becomes 15, or 1500
        // ms.
        Find<QSlider>(dlg, IDC_COMM_INTERVAL_SLIDER)->triggerAction(QAbstractSlider::SliderPageStepAdd);
        QCOMPARE(Find<QLabel>(dlg, IDC_COMM_INTERVAL_TEXT)->text(), QString("1500ms"));
        QCOMPARE(logic.Result().intervalPosition, 15);
    }

    // The attendance settings: "50,000" disabled and checked for 20000 users, the pickers in
    // "HH:mm", the buttons captioned with the folder and program, 03:59 back as 239.
    void dialupWindow()
    {
        Rig r;
        // The folder and the current destination are read from the profile, so both entries and
        // the files below must exist before the logic is initialised.
        r.profile.WriteString(SEC_FILES, KEY_PATH, r.env.DataDir().string());
        r.profile.WriteString(SEC_COMM, KEY_DESTINATION, "Site.addr");
        NetworkPlan plan;
        // Followed through to the engine: connecting must copy this 2 into formCopy.
        plan.networkForm = 2;
        QVERIFY(WriteNetworkPlanFile(r.env.DataDir() / "Site.lan", plan));
        QVERIFY(WriteDestinationFile(r.env.DataDir() / "Site.addr", DialupDestination::Make("Site.lan", "5551234")));
        QVERIFY(WriteDestinationFile(r.env.DataDir() / "Other.addr", DialupDestination::Make("Site.lan", "5559999")));
        dialupfakes::FakeCall call;
        dialupfakes::Posts posts;
        CDialup logic(r.link, r.qtHost, r.strings, r.engine, call, &posts, r.profile);
        logic.OnInitDialog();
        ToolWindow<CDialupDialog> dlg(logic, r.strings, nullptr);
        dlg.show();
        QCOMPARE(dlg.windowTitle(), QString("撥號至遠端進行連線"));
        QStringList labels;
        // The captions are looked up by text among all labels, so their order and object names do
        // not matter.
        for (const QLabel* l : dlg.findChildren<QLabel*>()) labels << l->text();
        for (const char* t : {"連線位置", "網路設定檔", "電話號碼"}) QVERIFY2(labels.contains(t), t);
        QCOMPARE(Find<QPushButton>(dlg, IDC_DIAL_CONNECT)->text(), QString("連線"));
        QCOMPARE(Find<QPushButton>(dlg, IDC_DIAL_DISCONNECT)->text(), QString("離線"));
        QCOMPARE(Find<QPushButton>(dlg, IDC_DIAL_ADD)->text(), QString("新增"));
        auto* dest = Find<QComboBox>(dlg, IDC_DIAL_DESTINATION);
        QCOMPARE(dest->count(), 2);
        QCOMPARE(dest->currentText(), QString("Site.addr"));
        QCOMPARE(Find<QComboBox>(dlg, IDC_DIAL_PLAN)->currentText(), QString("Site.lan"));
        auto* phone = Find<QLineEdit>(dlg, IDC_DIAL_PHONE);
        QCOMPARE(phone->text(), QString("5551234"));

        // A typed name on Return renames the current destination; no call.
        dest->lineEdit()->selectAll();
        // The old text is selected first, so the typed name replaces it instead of being appended.
        QTest::keyClicks(dest->lineEdit(), "Home");
        QTest::keyClick(dest->lineEdit(), Qt::Key_Return);
        // The ending ".addr" is added to the typed name. The entry is expected at index 1 although
        // "Home" sorts before "Other", so a rename does not reorder the list.
        QCOMPARE(dest->itemText(1), QString("Home.addr"));
        QCOMPARE(dest->currentIndex(), 1);
        // Return in the edit field must not reach the Connect button as a default button's key.
        QVERIFY(call.numbers.empty());
        QVERIFY(dlg.isVisible());

        phone->setText("0225551234");
        Find<QPushButton>(dlg, IDC_DIAL_CONNECT)->click();
        // The number now in the field is dialled, not the 5551234 stored in the destination file.
        QCOMPARE(call.numbers, std::vector<std::string>{"0225551234"});
        QCOMPARE(r.engine.formCopy, 2);
        auto* status = Find<QLabel>(dlg, IDC_DIAL_STATUS);
        QCOMPARE(status->text(), QString("參數設定...."));
        // The fake call changes state only here. The window notices on a later timer tick, so the
        // checks below must keep the event loop running and retry.
        call.connected = true;
        QTRY_COMPARE(status->text(), QString("連線成功 ...."));
        QTRY_COMPARE(posts.posted.size(), std::size_t(1));

        // Escape is Disconnect: the window stays for the main frame to destroy.
        QTest::keyClick(&dlg, Qt::Key_Escape);
        // Exactly one hang-up, although the window itself stays open.
        QCOMPARE(call.hangUps, 1);
        QVERIFY(dlg.isVisible());
        QVERIFY(r.messages.shown.isEmpty());
    }

    // The wait runs off the interface thread: the interface's timers go on, and a modal box
    // takes the input meanwhile.
    void modalWaitKeepsTheWindowsPainting()
    {
        std::atomic<bool> ticked{false};
        QString modal;
        QTimer::singleShot(50, [&] {
            if (QWidget* w = QApplication::activeModalWidget()) modal = w->objectName();
            // Stored after modal is filled in, so the wait cannot end before the name of the box
            // has been taken.
            ticked.store(true);
        });
        // The job waits for a timer that only the interface thread can fire. Were it run on that
        // thread, the timer would never fire and WaitFor would give up after 10 seconds with
        // false.
        const bool result = RunModalWait(nullptr, "wait", [&] { return testsupport::WaitFor([&] { return ticked.load(); }, std::chrono::milliseconds(10000)); });
        QVERIFY(result);
        QCOMPARE(modal, QString("modalWait"));
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        // The job's own result is passed on, so a false must come back as false too.
        QVERIFY(!RunModalWait(nullptr, "wait", [] { return false; }));
    }

    void attendanceSettingsDialog()
    {
        Rig r;
        CDutyTypeSel::Values v;
        v.dutyUsers = 20000;
        // Times of day are minutes after midnight: 3 * 60 + 59 = 239, shown as 03:59.
        v.dayStart = 239;
        v.backupFolder = "/mnt/second/";
        v.childProcess = "/opt/vigil/run";
        CDutyTypeSel logic(r.link, r.qtHost, r.engine, r.profile, v);
        logic.OnInitDialog();
        ToolWindow<CDutyTypeSelDialog> dlg(logic, r.strings, nullptr);
        dlg.show();
        QCOMPARE(dlg.windowTitle(), QString("考勤紀錄分析指定"));
        auto* fifty = Find<QRadioButton>(dlg, DUTY_USERS_RADIOS[3]);
        QCOMPARE(fifty->text(), QString("50,000"));
        QVERIFY(!fifty->isEnabled());
        // Disabled and checked together: the stored choice stays visible although the user cannot
        // pick it.
        QVERIFY(fifty->isChecked());
        auto* day = Find<QTimeEdit>(dlg, IDC_DUTY_DAY_CHANGE);
        QCOMPARE(day->displayFormat(), QString("HH:mm"));
        QCOMPARE(day->time(), QTime(3, 59));
        QCOMPARE(Find<QPushButton>(dlg, IDC_DUTY_BACKUP_FOLDER)->text(), QString("/mnt/second/"));
        QCOMPARE(Find<QPushButton>(dlg, IDC_DUTY_CHILD_PROGRAM)->text(), QString("/opt/vigil/run"));
        day->setTime(QTime(4, 30));
        Find<QPushButton>(dlg, 1)->click();
        // 4 * 60 + 30 = 270, the picker's time turned back into minutes.
        QCOMPARE(logic.Result().dayStart, 270);
        // The disabled radio still counts at OK, so a user limit that cannot be chosen survives an
        // edit of something else.
        QCOMPARE(logic.Result().dutyUsers, 20000);
        QCOMPARE(logic.Result().backupFolder, std::string("/mnt/second/"));
    }
};

// Supplies main with a QApplication and runs the slots. The .moc include after it is needed
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(SettingsDialogsTest)
#include "SettingsDialogsTest.moc"
