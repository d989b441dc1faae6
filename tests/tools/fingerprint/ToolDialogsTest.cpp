// The controller tools' QDialogs offscreen: controls by objectName over the logic, requests on
// the runner with the body taking no input, cancel, masked passwords, combo handlers only on
// the user's selection, the CP950 check of the standby lines, and command 33026 opening its
// dialog from the main frame.

#include "server/app/frame/CMainFrame.h"
#include "server/app/frame/CVelmorDoc.h"
#include "server/tools/fingerprint/CEdit624AlarmDialog.h"
#include "server/tools/fingerprint/CDlgEdit624Dialog.h"
#include "server/tools/fingerprint/CDlgReadyMsgDialog.h"
#include "tests/support/RecordingDialogHost.h"
#include "server/commands/DialogCommandTable.h"
#include "server/dialogs/ToolWindow.h"
#include "protocol/CommandCodes.h"
#include "protocol/NetworkForm.h"
#include "tests/app/AppFakes.h"
#include "tests/support/RecordingFilePicker.h"
#include "tests/support/RecordingMessages.h"
#include "tests/support/ScriptedLink.h"
#include "tests/support/TestEnv.h"
#include "tests/tools/fingerprint/ToolTestReplies.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>

#include <atomic>
#include <condition_variable>
#include <mutex>

using testsupport::ScriptedLink;
using toolstest::Bytes;
using toolstest::Reply;
using toolstest::Request;

namespace {

// A link that holds each request until the test lets it go.
class GateLink final : public RequestLink {
public:
    int Transact(std::size_t, std::span<std::uint8_t, REQUEST_BUFFER_SIZE>,
                 std::span<std::uint8_t, REQUEST_BUFFER_SIZE> reply) override
    {
        std::unique_lock lock(mutex_);
        ++waiting_;
        cv_.wait(lock, [&] { return open_ > 0; });
        --open_;
        reply[0] = 0;
        ++sent;
        return 0;
    }
    void Let(int n = 1)
    {
        {
            std::lock_guard lock(mutex_);
            open_ += n;
        }
        cv_.notify_all();
    }
    int Waiting()
    {
        std::lock_guard lock(mutex_);
        return waiting_;
    }
    std::atomic<int> sent{0};

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    int open_ = 0;
    int waiting_ = 0;
};

template <class W>
W* Find(QWidget* dlg, int id)
{
    return dlg->findChild<W*>(QString("id%1").arg(id));
}

void ScriptReader70(ScriptedLink& link)
{
    auto params = Bytes("00 13 05 01 A5 3C 01 F4 03 E8 00 C8 01 2C 05 DC 04 D2 00 01 E2 40 07 6C 46");
    link.Expect(Request(5, CMD_READ_PARAMETERS, {0}), Reply(5, RSP_DATA, params))
        .Expect(Request(5, CMD_READ_HELP_CODES),
                Reply(5, RSP_DATA, Bytes("00 11 11 22 22 33 33 44 44 04 57 08 AE 0D 05 11 5C")))
        .Expect(Request(5, CMD_FP_READ_RECORD_LIMIT), Reply(5, RSP_DATA, Bytes("00 0B B8")))
        .Expect(Request(5, CMD_FP_READ_OPTIONS), Reply(5, RSP_DATA, Bytes("00 05 FF 99")));
}

// The engine as the main frame and the tools see it: the block and a scripted link.
struct ToolsEngine final : AppEngine {
    explicit ToolsEngine(RequestLink& link) : link(link) {}
    RequestLink& link;
    ShareBlock share{};
    LinkClockState clock;
    int OpenLink() override { return 1; }
    int Start() override { return 1; }
    int RunLinkThread() override { return 1; }
    int Stop() override { return 1; }
    int CloseLink() override { return 1; }
    ShareBlock* Share() override { return &share; }
    LinkClockState& ClockState() override { return clock; }
    std::int32_t LinkMode() const override { return 0; }
    std::int32_t NetworkFormCopy() const override { return share.networkForm; }
    std::string ModemStateText() const override { return "Close"; }
    bool ModemConnected() const override { return false; }
    int HangUp() override { return 0; }
    DialupCall* Dialup() override { return nullptr; }
    void SetMailboxesOnly(bool on) override { mailboxesOnly = on; }
    bool mailboxesOnly = false;
    int Transact(std::size_t len, std::span<std::uint8_t, REQUEST_BUFFER_SIZE> request,
                 std::span<std::uint8_t, REQUEST_BUFFER_SIZE> reply) override
    {
        return link.Transact(len, request, reply);
    }
    platform::NamedSemaphore* MessageSemaphore() const override { return nullptr; }
    void SetMainFrame(LinkIndicator*, PopupSink*) override {}
    bool PauseLinkThread(std::chrono::milliseconds) override { return true; }
    void ResumeLinkThread() override {}
    void SetNetworkFormCopy(std::int32_t) override {}
    void SetPlanChanged() override {}
    bool PollOn() const override { return true; }
    void SetPollOn(bool) override {}
    std::int32_t PollInterval() const override { return 500; }
    void SetPollInterval(std::int32_t) override {}
    std::string ModemName() const override { return {}; }
    void SetEventBackup(bool, const std::string&) override {}
    bool UpdateDutyFile(const MessageRecord&) override { return false; }
};

// A dialog with one combo (control 1) that the test fills through the logic.
struct ComboLogic final : DialogLogic {
    using DialogLogic::DialogLogic;
    int DialogId() const override { return 1; }
};
struct ComboDialog final : ToolDialog {
    ComboDialog(ComboLogic& logic, const AppStrings& strings) : ToolDialog(logic, strings, nullptr)
    {
        Named(new QComboBox(Body()), 1);
    }
};

} // namespace

class ToolDialogsTest : public QObject {
    Q_OBJECT
    AppStrings strings;

private slots:
    void readRunsOnTheWorkerAndFillsTheControls()
    {
        testsupport::TestEnv env;
        ScriptedLink link;
        ScriptReader70(link);
        RecordingDialogHost host;
        auto share = std::make_unique<ShareBlock>();
        share->networkForm = NET_FORM_5XX_6XXE;
        CDlgEdit624 logic(link, host, *share, env.DataDir().string());
        ToolWindow<CDlgEdit624Dialog> dlg(logic, strings);
        dlg.show();
        QCOMPARE(dlg.windowTitle(), QString("編輯643E/649E參數"));
        QVERIFY(!Find<QPushButton>(&dlg, IDC_624_WRITE)->isEnabled());
        QCOMPARE(Find<QComboBox>(&dlg, IDC_624_NODE_CHOICE)->currentText(), QString("001"));
        QCOMPARE(Find<QPushButton>(&dlg, IDC_624_READ)->text(), QString("自讀卡機讀取"));
        Find<QComboBox>(&dlg, IDC_624_NODE_CHOICE)->setCurrentIndex(5);
        QTest::mouseClick(Find<QPushButton>(&dlg, IDC_624_READ), Qt::LeftButton);
        QTRY_VERIFY(!dlg.Busy() && link.Done());
        QTRY_VERIFY(Find<QPushButton>(&dlg, IDC_624_WRITE)->isEnabled());
        QCOMPARE(Find<QLineEdit>(&dlg, IDC_624_NEW_NODE)->text(), QString("5"));
        QCOMPARE(Find<QLabel>(&dlg, IDC_624_VERSION)->text(), QString("F/W Version: 4.6"));
        QVERIFY(Find<QPushButton>(&dlg, IDC_624_STANDBY)->isEnabled());
        QVERIFY(host.messages.empty());
        // Passwords are masked; held "show" shows them.
        auto* password = Find<QLineEdit>(&dlg, IDC_624_EDIT_PASSWORD);
        QCOMPARE(password->text(), QString("123456"));
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        auto* show = dlg.findChild<QToolButton*>(QString("show%1").arg(IDC_624_EDIT_PASSWORD));
        QVERIFY(show);
        QTest::mousePress(show, Qt::LeftButton);
        QCOMPARE(password->echoMode(), QLineEdit::Normal);
        QTest::mouseRelease(show, Qt::LeftButton);
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        QCOMPARE(Find<QLineEdit>(&dlg, IDC_624_HELP_CODE1 + 2)->echoMode(), QLineEdit::Password);
    }

    void bodyTakesNoInputWhileRunningAndCancelStopsBetweenRequests()
    {
        GateLink link;
        RecordingDialogHost host;
        auto share = std::make_unique<ShareBlock>();
        share->networkForm = NET_FORM_5XX_6XXE;
        CEdit624Alarm logic(link, host, *share);
        ToolWindow<CEdit624AlarmDialog> dlg(logic, strings);
        dlg.show();   // starts the seven day reads
        QTRY_COMPARE(link.Waiting(), 1);
        auto* progress = dlg.findChild<QProgressBar*>("progress");
        QVERIFY(progress->isVisible());
        QCOMPARE(progress->maximum(), 7);
        QVERIFY(!Find<QComboBox>(&dlg, IDC_ALARM_DAY)->isEnabled() ||
                !Find<QComboBox>(&dlg, IDC_ALARM_DAY)->isEnabledTo(&dlg));
        link.Let();
        QTRY_COMPARE(link.Waiting(), 2);
        QTRY_COMPARE(progress->value(), 1);
        QTest::keyClick(&dlg, Qt::Key_Escape);   // cancels, the dialog stays
        link.Let();
        QTRY_VERIFY(!dlg.Busy());
        QVERIFY(dlg.isVisible());
        QCOMPARE(link.sent.load(), 2);
        QVERIFY(!progress->isVisible());
        // The first day's failure was shown; after the cancel nothing more.
        QCOMPARE(host.MessageIds(), std::vector<int>{IDS_COMM_ERROR});
        QVERIFY(Find<QComboBox>(&dlg, IDC_ALARM_DAY)->isEnabledTo(&dlg));
    }

    void templateTransferRunsOnTheWorkerWithItsBar()
    {
        testsupport::TestEnv env;
        GateLink link;
        RecordingDialogHost host;
        auto share = std::make_unique<ShareBlock>();
        share->networkForm = NET_FORM_5XX_6XXE;
        share->nodeType[1] = 5;
        share->pollNode[1] = 1;
        share->failCount[1] = 0;
        CDlgEdit624 logic(link, host, *share, env.DataDir().string());
        std::atomic<int> flagOn{0};
        std::atomic<bool> flag{false};
        ToolWindow<CDlgEdit624Dialog> dlg(logic, strings, nullptr, [&](bool on) {
            flag = on;
            if (on) ++flagOn;
        });
        logic.Controls().Enable(IDC_624_DELETE);
        dlg.PushControls();
        Find<QLineEdit>(&dlg, IDC_624_USER_FROM)->setText("1");
        Find<QLineEdit>(&dlg, IDC_624_USER_TO)->setText("1");
        dlg.show();
        QTest::mouseClick(Find<QPushButton>(&dlg, IDC_624_DELETE), Qt::LeftButton);
        QTRY_COMPARE(link.Waiting(), 1);   // the prepare step
        QVERIFY(dlg.Busy());
        QVERIFY(!Find<QPushButton>(&dlg, IDC_624_DELETE)->isEnabledTo(&dlg) ||
                !Find<QPushButton>(&dlg, IDC_624_DELETE)->isEnabled());
        auto* bar = Find<QProgressBar>(&dlg, IDC_624_TEMPLATE_PROGRESS);
        QVERIFY(bar && bar->isVisible());
        QVERIFY(flag);
        link.Let(2);   // prepare, then the delete of index 2 without a reply
        QTRY_VERIFY(!dlg.Busy());
        QTRY_COMPARE(bar->value(), 2);   // indexes 2 and 3 of the one node
        QCOMPARE(bar->maximum(), 2);
        QCOMPARE(link.sent.load(), 2);
        QCOMPARE(host.MessageIds(), std::vector<int>{IDS_COMM_ERROR});
        QCOMPARE(Find<QLabel>(&dlg, IDC_624_STATUS)->text(), QString("Delete Completed !"));
        QVERIFY(!flag);
        QCOMPARE(flagOn.load(), 1);
    }

    // A new list of entries shows as given, whether or not its length changed.
    void comboIsRefilledByContent()
    {
        ScriptedLink link;
        RecordingDialogHost host;
        ComboLogic logic(link, host);
        ComboDialog dlg(logic, strings);
        auto* combo = Find<QComboBox>(&dlg, 1);
        auto entries = [&] {
            QStringList l;
            for (int i = 0; i < combo->count(); ++i) l << combo->itemText(i);
            return l;
        };
        struct Step {
            std::vector<std::string> items;
            int selected;
            QStringList shown;
        };
        const Step steps[] = {{{"01:TAP", "02:RCU"}, 1, {"01:TAP", "02:RCU"}},
                              {{"05:TAP", "07:RCU"}, 0, {"05:TAP", "07:RCU"}},   // same length
                              {{"05:TAP"}, 0, {"05:TAP"}},
                              {{}, -1, {}}};
        for (const Step& s : steps) {
            logic.Controls().SetItems(1, s.items);
            logic.Controls().SetValue(1, s.selected);
            dlg.PushControls();
            QCOMPARE(entries(), s.shown);
            QCOMPARE(combo->currentIndex(), s.selected);
        }
    }

    void dayChoiceRunsItsHandlerOnlyOnTheUsersSelection()
    {
        ScriptedLink link;
        for (int d = 0; d < 7; ++d) {
            std::vector<std::uint8_t> data(49, 0);
            data[2] = static_cast<std::uint8_t>(d);   // slot 1 at d minutes
            link.Expect(Request(1, CMD_READ_ALARM_DAY, {static_cast<std::uint8_t>(d), 1}), Reply(1, RSP_DATA, data));
        }
        RecordingDialogHost host;
        auto share = std::make_unique<ShareBlock>();
        share->networkForm = NET_FORM_5XX_6XXE;
        CEdit624Alarm logic(link, host, *share);
        ToolWindow<CEdit624AlarmDialog> dlg(logic, strings);
        dlg.show();
        QTRY_VERIFY(link.Done() && !dlg.Busy());
        auto* day = Find<QComboBox>(&dlg, IDC_ALARM_DAY);
        QCOMPARE(day->count(), 7);
        QCOMPARE(day->itemText(1), QString("MON"));
        day->setCurrentIndex(3);   // by code: no handler
        QCOMPARE(logic.CurrentDay(), 0);
        emit day->activated(3);    // as the user's choice ends
        QCOMPARE(logic.CurrentDay(), 3);
        QCOMPARE(Find<QTimeEdit>(&dlg, IDC_ALARM_TIME0 + 1)->time(), QTime(0, 3));
        QCOMPARE(Find<QTimeEdit>(&dlg, IDC_ALARM_TIME0 + 1)->displayFormat(), QString("HH:mm"));
    }

    void standbyLinesRefuseWhatCp950Lacks()
    {
        ScriptedLink link;
        RecordingDialogHost host;
        CDlgReadyMsg logic(link, host);
        logic.SetLines("\xAA\xF9\xB8\x54", "AB");
        ToolWindow<CDlgReadyMsgDialog> dlg(logic, strings);
        dlg.show();
        auto* line1 = Find<QLineEdit>(&dlg, IDC_READY_LINE1);
        QCOMPARE(line1->text(), QString("門禁"));
        QTest::keyClicks(line1, "A");
        QCOMPARE(line1->text(), QString("門禁A"));
        line1->insert(QString::fromUtf8("\xF0\x9F\x98\x80"));   // an emoji: refused
        QCOMPARE(line1->text(), QString("門禁A"));
        QTest::mouseClick(Find<QPushButton>(&dlg, 1), Qt::LeftButton);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(logic.Line(0), std::string("\xAA\xF9\xB8\x54" "A"));
        QCOMPARE(logic.Line(1), std::string("AB"));
    }

    void commandOpensTheReaderEditor()
    {
        testsupport::TestEnv env;
        ScriptedLink link;
        ToolsEngine engine(link);
        engine.share.networkForm = NET_FORM_5XX_6XXE;
        appfakes::CallLog log;
        appfakes::FakeLogin login{log};
        login.level = 63;
        login.SetLoggedIn(true);
        platform::Profile profile{"537Server"};
        RecordingMessages messages;
        RecordingFilePicker files;
        CVelmorDoc doc;
        CMainFrame::Deps d;
        d.strings = &strings;
        d.engine = &engine;
        d.login = &login;
        d.access = [] { return DefaultAccessLevels(); };
        d.profile = &profile;
        d.messages = &messages;
        d.files = &files;
        d.registerWindow = false;
        profile.WriteString("Files", "Path", env.DataDir().string());
        d.dialogCommand = &RunDialogCommand;
        CMainFrame frame(doc, d);
        QVERIFY(frame.OnCreate());
        QString caption;
        QTimer::singleShot(0, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* dlg = qobject_cast<CDlgEdit624Dialog*>(modal)) {
                caption = dlg->windowTitle();
                dlg->reject();
            }
        });
        frame.OnCommand(ID_643E_649E_PARAMETERS);
        QCOMPARE(caption, QString("編輯643E/649E參數"));
        QVERIFY(messages.shown.isEmpty());   // no "not available" notice
        frame.OnDestroy();
    }

    // The orderly end (SIGTERM ends every event loop): the modal loop returns while a request is
    // on the line; the dialog's end lets that request finish, sends no other and joins. Last:
    // after QCoreApplication::exit no event loop of this process runs again.
    void endOfTheEventLoopsEndsTheJobAfterItsCurrentRequest()
    {
        GateLink link;
        RecordingDialogHost host;
        auto share = std::make_unique<ShareBlock>();
        share->networkForm = NET_FORM_5XX_6XXE;
        CEdit624Alarm logic(link, host, *share);
        auto dlg = std::make_unique<ToolWindow<CEdit624AlarmDialog>>(logic, strings);
        QTimer::singleShot(0, [&] {
            QTRY_COMPARE(link.Waiting(), 1);
            QCoreApplication::exit(0);
        });
        dlg->exec();
        QVERIFY(dlg->Busy());
        link.Let(7);
        dlg.reset();   // joins
        QCOMPARE(link.sent.load(), 1);
        QVERIFY(host.messages.empty());   // nobody answers a box after the end
    }
};

QTEST_MAIN(ToolDialogsTest)
#include "ToolDialogsTest.moc"
