// Every dialog of the tools, the settings and the shell, in the built-in texts and in every
// language file, offscreen on a 1,024 x 768 screen with the CJK font: each in the state that
// makes it largest (after its read, every page of the door-controller sheet shown) must fit the
// screen with its frame, and no label, button, check box, tab or combo box may cut its text.
// With PELOX_FIT_SHOTS=<folder> each state checked is also saved there as a picture.

#include "protocol/NetworkForm.h"
#include "server/app/AppProfile.h"
#include "server/app/frame/CAboutDlg.h"
#include "server/app/ControllerNames.h"
#include "server/app/login/CLoginDialog.h"
#include "server/settings/CAccessDialog.h"
#include "server/settings/CPasswordDialog.h"
#include "server/settings/CCommSetDialog.h"
#include "server/settings/CDialupDialog.h"
#include "server/settings/CDutyTypeSelDialog.h"
#include "server/settings/ImportProgressDialog.h"
#include "server/settings/McuPollDialog.h"
#include "server/settings/NetworkPlan.h"
#include "server/tools/fingerprint/CDlgReadyMsg.h"
#include "server/tools/network/CMcu537Dialog.h"
#include "server/tools/fingerprint/CEdit624AlarmDialog.h"
#include "server/tools/fingerprint/CDlgEdit624Dialog.h"
#include "server/tools/network/CMcuDDCDialog.h"
#include "server/tools/network/CMCUNODEDialog.h"
#include "server/tools/netreader/CNfrdrEditDialog.h"
#include "server/tools/connection/CNodeOnlineDialog.h"
#include "server/tools/rcu/CPauseRCUDialog.h"
#include "server/dialogs/QtDialogHost.h"
#include "server/tools/rcu/CRcuNodeDialog.h"
#include "server/tools/door/CRdbShellDialog.h"
#include "server/tools/fingerprint/CDlgReadyMsgDialog.h"
#include "server/dialogs/ToolWindow.h"
#include "tests/support/RecordingDialogHost.h"
#include "tests/support/RecordingFilePicker.h"
#include "tests/support/RecordingMessages.h"
#include "sim/SimDoorController.h"
#include "sim/SimFpReader.h"
#include "sim/SimNetworkController.h"
#include "sim/SimNfrdrReader.h"
#include "sim/SimRcuModule.h"
#include "tests/app/AppFakes.h"
#include "tests/support/TestEnv.h"
#include "tests/support/QtPump.h"
#include "tests/support/SimNodesLink.h"
#include "tests/support/SioRequestLink.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

using namespace std::chrono_literals;

namespace {

// Opens the dialogs over simulated devices, or over a link that answers nothing, drives them to
// the state under test and measures the shown window against the screen and its widgets against
// their texts. The fixture takes a language file as its parameter, so a test body runs once per
// language with its own data folder, simulated devices and message recorder. A typical test builds
// the logic object, wraps it in a window, shows it, pumps events until it is idle with its data
// in, and calls ExpectFits. main must describe the screen before it creates the application,
// because the measurements hold only for that screen size.
constexpr int SCREEN_WIDTH = 1024;
// Both sizes go into the screen description written by main and into the check in ExpectFits, so
// the two cannot drift apart.
constexpr int SCREEN_HEIGHT = 768;
// What a window manager adds around a window at the least: borders and a title bar.
const QMargins DECORATION(4, 30, 4, 4);

// The texts of a file of server/res/Language/, or the built-in ones for an empty name.
AppStrings StringsOf(const std::string& languageFile)
{
    if (languageFile.empty()) return AppStrings{};
    // A table that comes back without a language is not noticed here. SetUp checks HasLanguage, so
    // such a file fails its tests before anything is measured.
    return AppStrings(StringTable::Load(std::filesystem::path(PELOX_RES_DIR) / "Language" / languageFile));
}

// Names a widget in a failure message: a QPushButton with the object name id1182 and the text Read
// gives id1182 "Read" (QPushButton). The three-argument arg fills the places in one pass, so a
// text that itself holds "%3" is printed as it stands.
QString Describe(const QWidget* w, const QString& text)
{
    return QString("%1 \"%2\" (%3)").arg(w->objectName(), text, w->metaObject()->className());
}

// The width a combo box needs to show its longest entry whole.
int ComboNeed(const QComboBox& c)
{
    // The probe is never shown. It takes over the font, the editable state and the icon size
    // because these change the size hint, and then asks Qt for the width instead of adding up text
    // and arrow by hand.
    QComboBox probe;
    probe.setFont(c.font());
    probe.setEditable(c.isEditable());
    probe.setIconSize(c.iconSize());
    // With this policy the hint covers the longest entry. The combo box under test may use another
    // policy, so its own hint would not answer the question.
    probe.setSizeAdjustPolicy(QComboBox::AdjustToContents);
    for (int i = 0; i < c.count(); ++i) probe.addItem(c.itemIcon(i), c.itemText(i));
    return probe.sizeHint().width();
}

// Each visible text widget of `top` that is smaller than its text needs.
QStringList CutTexts(QWidget& top)
{
    QStringList cut;
    for (QWidget* w : top.findChildren<QWidget*>()) {
        // Widgets on a tab page that is not current are invisible and skipped, so a caller must
        // show each page it wants checked. The window test leaves out children that are windows of
        // their own, such as a popup list.
        if (!w->isVisible() || w->window() != &top) continue;
        const QSize size = w->size();
        // The first matching class decides how a widget is measured. Classes not named in this
        // chain, such as line edits and trees, are not checked.
        if (auto* l = qobject_cast<QLabel*>(w)) {
            if (l->text().isEmpty()) continue;
            // A wrapped label is judged by the height it needs at its present width: a text that
            // needs 48 pixels at width 200 passes at 200 x 48 and fails at 200 x 40. An unwrapped
            // label must reach its hint in both directions.
            const bool whole = l->wordWrap() ? size.height() >= l->heightForWidth(size.width())
                                             : size.width() >= l->sizeHint().width() && size.height() >= l->sizeHint().height();
            if (!whole) cut << Describe(w, l->text());
        } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            // A button with an icon alone has no text to cut.
            if (b->text().isEmpty()) continue;
            // The hint includes the style's margins around the text, and the indicator of a check
            // box, so this asks for more than the bare text width.
            if (size.width() < b->sizeHint().width() || size.height() < b->sizeHint().height())
                cut << Describe(w, b->text());
        } else if (auto* c = qobject_cast<QComboBox*>(w)) {
            // The width must do for the longest entry, but the message shows the current one, so
            // the text reported may not be the one that is too long.
            if (size.width() < ComboNeed(*c)) cut << Describe(w, c->currentText());
        } else if (auto* t = qobject_cast<QTabBar*>(w)) {
            // A tab bar narrower than its hint shortens its labels or brings up scroll buttons.
            if (size.width() < t->sizeHint().width()) cut << Describe(w, "tabs");
        } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
            // The minimum hint of a group box takes in its title, which a layout sized by the
            // contents alone could leave too little room for.
            if (size.width() < g->minimumSizeHint().width()) cut << Describe(w, g->title());
        }
    }
    return cut;
}

// `top` as it is now: on the screen with its decoration, every text whole.
void ExpectFits(QWidget& top, const QString& state)
{
    // The layouts' posted requests and the window's moves and resizes they bring, however
    // loaded the machine.
    for (int i = 0; i < 20; ++i) QApplication::processEvents();
    // Read after the event rounds above, since a pending layout request could still move or resize
    // the window.
    const QRect screen = top.screen()->availableGeometry();
    // On a larger screen the fit would prove nothing, so another size ends the check here. The
    // assertion returns from this helper only, and the calling test goes on.
    ASSERT_EQ(screen.size(), QSize(SCREEN_WIDTH, SCREEN_HEIGHT));
    // The offscreen platform may report little or no frame, so the least decoration is added and
    // the larger extent wins on each side. A client area at (100, 100) of 800 x 600 becomes (96,
    // 70) with 808 x 634. The largest client area that can fit is 1016 x 734, placed at (4, 30).
    const QRect frame = top.geometry().marginsAdded(DECORATION).united(top.frameGeometry());
    EXPECT_TRUE(screen.contains(frame)) << qPrintable(state) << ": the window with its frame at (" << frame.x() << ", "
                                        << frame.y() << ") " << frame.width() << " x " << frame.height();
    // Saved before the text check and also when the frame did not fit, as the expectations do not
    // stop the function. The folder must exist already, because saving a picture creates none.
    if (const QString folder = qEnvironmentVariable("PELOX_FIT_SHOTS"); !folder.isEmpty()) {
        const QString test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // A parameterised test name holds a slash, and so can a state. DoorControllerSheet/Danish
        // in the state "I/O point" would give DoorControllerSheet-Danish-I-O-point.png, where a
        // slash left in would be taken as a folder.
        top.grab().save(QDir(folder).filePath(QString(test + "-" + state).replace('/', '-').replace(' ', '-') + ".png"));
    }
    const QStringList cut = CutTexts(top);
    EXPECT_TRUE(cut.isEmpty()) << qPrintable(state) << ": " << qPrintable(cut.join("; "));
}

// Not a link: the settings dialogs send nothing while they are opened.
struct NoLink final : RequestLink {
    int Transact(std::size_t, std::span<std::uint8_t, REQUEST_BUFFER_SIZE>,
                 std::span<std::uint8_t, REQUEST_BUFFER_SIZE>) override
    {
        // Returns at once and leaves both buffers untouched, so no dialog over this link waits for
        // a reply.
        return 0;
    }
};

// Controls carry the object name "id" and their number, so 1183 is found as id1183. The result is
// null unless a child has both the name and the type W. QWidget matches whatever the control's
// class, which is enough for a click or for isEnabled.
template <class W>
W* Find(QWidget& dlg, int id)
{
    return dlg.findChild<W*>(QString("id%1").arg(id));
}

// The parameter is set before the fixture is constructed, so the members can already use it. The
// order of the members matters: host is built from strings, messages and files, and engine from
// log, so those must be constructed first and destroyed last.
class DialogsFit : public ::testing::TestWithParam<std::string> {
protected:
    testsupport::TestEnv env;
    AppStrings strings = StringsOf(GetParam());
    RecordingMessages messages;
    RecordingFilePicker files;
    QtDialogHost host{strings, messages, files, nullptr};
    toolstest::SimNodesLink sims;
    NoWait sleeper;
    platform::SystemClock clock;
    appfakes::CallLog log;
    appfakes::FakeEngine engine{log};

    void SetUp() override
    {
        // Some tests write files straight into this folder, and an output stream creates no
        // folder.
        std::filesystem::create_directories(env.DataDir());
        ASSERT_TRUE(GetParam().empty() || strings.HasLanguage()) << GetParam();
        // Without this font the Chinese texts would be measured with substitute glyphs of other
        // widths. A fatal failure in SetUp keeps the test body from running.
        ASSERT_TRUE(QFontDatabase::families().contains("WenQuanYi Micro Hei")) << "the CJK font fonts-wqy-microhei";
    }
    // Every read went well: the states checked are those after good replies.
    void TearDown() override { EXPECT_TRUE(messages.shown.isEmpty()) << qPrintable(messages.shown.join("; ")); }

    // A 318 at node 9 with a door controller on channel 5.
    std::shared_ptr<SimNetworkController> Net()
    {
        auto net = std::make_shared<SimNetworkController>(9);
        net->SetChannelType(5, 3);
        sims.Attach(net);
        return net;
    }
    // One list serves the four dialogs that work through the 318: pause mask, RCU setup, node
    // settings and I/O points.
    const std::vector<std::uint8_t> channels{5, 3, 9, 1, 100};
};

// The door-controller sheet after a read, each of its pages shown in turn.
TEST_P(DialogsFit, DoorControllerSheet)
{
    // Address 5 is the number typed into the sheet's address field below; the two must agree for
    // the read to find a controller.
    auto door = std::make_shared<SimDoorController>(5);
    sims.Attach(door);
    CRdbShell sheet(sims, host, [] { return NET_FORM_5XX_6XXE; }, strings);
    std::array<std::int32_t, 256> poll{};
    RdbWriteBack writeBack(sheet, clock, env.DataDir().string(), {}, poll);
    ToolWindow<CRdbShellDialog> dlg(sheet, writeBack, strings, nullptr);
    dlg.show();
    // The first page is busy for a time after the window opens, so the state before a read is
    // measured only once it is idle.
    ASSERT_TRUE(PumpUntil([&] { return !dlg.PageWidget(0)->Busy(); }));
    ExpectFits(dlg, "before a read");
    dlg.PageWidget(0)->findChild<QLineEdit*>("id1183")->setText("5");
    dlg.PageWidget(0)->findChild<QPushButton*>("id1182")->click();
    // Idle alone was already true before the click, so the wait also asks for the eight tabs that
    // are there after a read.
    ASSERT_TRUE(PumpUntil([&] { return dlg.Tabs()->count() == 8 && !dlg.PageWidget(0)->Busy(); }));
    for (int i = 0; i < dlg.Tabs()->count(); ++i) {
        // Only the current page is visible to CutTexts. Changing to a page can set off work of its
        // own, hence the wait before it is measured.
        dlg.Tabs()->setCurrentIndex(i);
        ASSERT_TRUE(PumpUntil([&] { return !dlg.PageWidget(static_cast<std::size_t>(i))->Busy(); }));
        ExpectFits(dlg, QString("page %1 after a read").arg(i));
    }
}

// The RCU pause mask after its read, and the RCU module setup after reading an IO8 module.
TEST_P(DialogsFit, RcuDialogs)
{
    auto net = Net();
    net->AttachSubNode(std::make_shared<SimRcuModule>(
        7, std::array<std::uint8_t, SIM_RCU_PARAMETERS>{7, 5, 0, 0x0F, 0, 0x05, 8, 0, 0}));
    {
        CPauseRCU logic(sims, host, channels);
        ToolWindow<CPauseRCUDialog> dlg(logic, strings);
        dlg.show();
        // Being idle does not tell that a mask has arrived, so the logic is asked for that too.
        ASSERT_TRUE(PumpUntil([&] { return !dlg.Busy() && logic.MaskValid(); }));
        ExpectFits(dlg, "pause mask");
    }
    {
        CRcuNode logic(sims, host, channels);
        ToolWindow<CRcuNodeDialog> dlg(logic, strings);
        dlg.show();
        // The list counts from module 1, so index 6 is the module attached above as 7.
        Find<QComboBox>(dlg, rcunode::IDC_RCU)->setCurrentIndex(6);
        QTest::mouseClick(Find<QWidget>(dlg, rcunode::IDC_READ), Qt::LeftButton);
        // The write button becoming enabled is the sign that the read has brought values to show.
        ASSERT_TRUE(PumpUntil([&] { return !dlg.Busy() && Find<QWidget>(dlg, rcunode::IDC_WRITE)->isEnabled(); }));
        ExpectFits(dlg, "RCU module after a read");
    }
}

// The 318's node settings after their read, and its I/O points on point 3.
TEST_P(DialogsFit, NetworkControllerDialogs)
{
    Net();
    {
        CMCUNODE logic(sims, host, channels, clock, sleeper);
        ToolWindow<CMCUNODEDialog> dlg(logic, strings);
        dlg.show();
        // No button is pressed: the window starts its read when it is shown, and the node field is
        // enabled once the values are in.
        ASSERT_TRUE(PumpUntil([&] { return !dlg.Busy() && Find<QLineEdit>(dlg, mcunode::IDC_NODE_ID)->isEnabled(); }));
        ExpectFits(dlg, "node settings after a read");
    }
    {
        CMcuDDC logic(sims, host, channels, sleeper);
        ToolWindow<CMcuDDCDialog> dlg(logic, strings);
        dlg.show();
        auto* point = Find<QLineEdit>(dlg, mcuddc::IDC_POINT);
        ASSERT_TRUE(PumpUntil([&] { return !dlg.Busy() && point->isEnabled(); }));
        // The typed digit has to replace the number in the field; without the selection a 1 would
        // become 13 or 31.
        point->selectAll();
        // Sent as key presses, because setText does not emit the signal that a line edit sends for
        // a user's typing.
        QTest::keyClicks(point, "3");
        ASSERT_TRUE(PumpUntil([&] { return !dlg.Busy() && point->isEnabled(); }));
        ExpectFits(dlg, "I/O point");
    }
}

// The connection view with its tree, and the network-reader editor after a read.
TEST_P(DialogsFit, ConnectionViewAndNetworkReaderEditor)
{
    auto net = Net();
    net->AttachSubNode(std::make_shared<SimNfrdrReader>(12));
    {
        ShareBlock share{};
        share.networkForm = NET_FORM_318E;
        // Entry 9 is the node at which Net attached the 318, so the snapshot taken below has a
        // controller to list.
        share.pollNode[9] = 1;
        share.readerType[9] = 1;
        CNodeOnline logic(sims, host, NodeOnlineSnapshot::From(share), {}, strings.Get("dialog.1044.root"));
        ToolWindow<CNodeOnlineDialog> dlg(logic, strings);
        dlg.show();
        ASSERT_TRUE(PumpUntil([&] { return dlg.Shown(); }));
        // Opens the branches so that the view is measured at its fullest. The texts of the tree
        // items themselves are not checked by CutTexts.
        dlg.Tree()->expandAll();
        ExpectFits(dlg, "connection view");
    }
    {
        CNfrdrEdit logic(sims, host, [] { return NET_FORM_318E; });
        ToolWindow<CNfrdrEditDialog> dlg(logic, strings);
        dlg.show();
        auto* node = Find<QComboBox>(dlg, nfrdr::IDC_NODE);
        // An index can be selected only once the list holds it, so the filling of the node list is
        // awaited first.
        ASSERT_TRUE(PumpUntil([&] { return !dlg.Busy() && node->count() == nfrdr::NODES; }));
        // This list also counts from 1: index 11 is the reader attached as 12.
        node->setCurrentIndex(11);
        QTest::mouseClick(Find<QWidget>(dlg, nfrdr::IDC_READ), Qt::LeftButton);
        ASSERT_TRUE(PumpUntil([&] { return !dlg.Busy() && Find<QWidget>(dlg, nfrdr::IDC_WRITE)->isEnabled(); }));
        ExpectFits(dlg, "network reader after a read");
    }
}

// The reader editor after a read, its timed outputs and its standby message.
TEST_P(DialogsFit, ReaderEditorAndItsSubDialogs)
{
    sims.Attach(std::make_shared<SimFpReader>(5, 117));
    ShareBlock share{};
    share.networkForm = NET_FORM_5XX_6XXE;
    // Stands in for the fixture's host, so that a message or a sub-dialog asked for is recorded
    // and no modal window holds up the test.
    RecordingDialogHost recording;
    {
        CDlgEdit624 logic(sims, recording, share, env.DataDir().string());
        ToolWindow<CDlgEdit624Dialog> dlg(logic, strings);
        dlg.show();
        // Index and node number are the same in this list, unlike in the network-reader editor.
        Find<QComboBox>(dlg, IDC_624_NODE_CHOICE)->setCurrentIndex(5);
        Find<QPushButton>(dlg, IDC_624_READ)->click();
        ASSERT_TRUE(PumpUntil([&] { return !dlg.Busy(); }));
        ExpectFits(dlg, "reader editor after a read");
    }
    {
        CEdit624Alarm logic(sims, recording, share);
        // The node must be set before the window opens, as the window starts reading when it is
        // shown.
        logic.SetNode(5);
        ToolWindow<CEdit624AlarmDialog> dlg(logic, strings);
        dlg.show();
        ASSERT_TRUE(PumpUntil([&] { return !dlg.Busy(); }));
        ExpectFits(dlg, "timed outputs");
    }
    {
        CDlgReadyMsg logic(sims, recording);
        ToolWindow<CDlgReadyMsgDialog> dlg(logic, strings);
        dlg.show();
        ExpectFits(dlg, "standby message");
    }
    // These dialogs do not report to the fixture's recorder, so TearDown would not see their
    // messages.
    EXPECT_TRUE(recording.messages.empty());
}

// The settings: the network plan, the reader tables, accounts and rights, the link, the
// attendance, the dial-up window after a failed call, the message import's progress.
TEST_P(DialogsFit, SettingsDialogs)
{
    platform::Profile profile{"537Server"};
    engine.shareMapped = true;
    engine.share.networkForm = NET_FORM_5XX_6XXE;
    // Written before the network plan opens, so that the window finds its controller names in the
    // data folder.
    std::ofstream(env.DataDir() / CONTROLLER_NAME_FILE, std::ios::binary) << DefaultControllerNameFile();
    NoLink link;
    {
        McuPoll logic(link, host, engine, profile, env.DataDir());
        // In this test the logic is initialised before its window is built, so the window opens
        // with filled controls.
        logic.OnInitDialog();
        ToolWindow<McuPollDialog> dlg(logic, strings, nullptr);
        dlg.show();
        ExpectFits(dlg, "network plan");
        logic.OnCancel();
    }
    {
        CMcu537 logic(link, host);
        logic.Kinds()[63] = 1;
        logic.OnInitDialog();
        ToolWindow<CMcu537Dialog> dlg(logic, strings, nullptr);
        dlg.show();
        ExpectFits(dlg, "reader tables");
    }
    {
        AccountTable accounts = AccountTable::Defaults({"plome", "pw0", "kandrilowa", "pw1"});
        CPassword logic(link, host, accounts, 1);
        logic.OnInitDialog();
        ToolWindow<CPasswordDialog> dlg(logic, strings, nullptr);
        dlg.show();
        ExpectFits(dlg, "accounts");
    }
    {
        CAccess logic(link, host, DefaultAccessLevels());
        logic.OnInitDialog();
        ToolWindow<CAccessDialog> dlg(logic, strings, nullptr);
        dlg.show();
        ExpectFits(dlg, "rights");
    }
    {
        CCommSet logic(link, host, profile, {"Hayes Modem", 5, true, "/srv/537server/", 0});
        logic.OnInitDialog();
        ToolWindow<CCommSetDialog> dlg(logic, strings, nullptr);
        dlg.show();
        ExpectFits(dlg, "communication settings");
    }
    {
        CDutyTypeSel::Values v;
        // The optional backup folder and child process are given, so the window is measured with
        // these fields in use.
        v.backup = true;
        v.backupFolder = "/mnt/backup/537/";
        v.childProcess = "/opt/vigil/bin/vigil-client";
        CDutyTypeSel logic(link, host, engine, profile, v);
        logic.OnInitDialog();
        ToolWindow<CDutyTypeSelDialog> dlg(logic, strings, nullptr);
        dlg.show();
        ExpectFits(dlg, "attendance settings");
    }
    {
        // A call that fails at once: its error, then after the hold the failure.
        const std::filesystem::path data = env.DataDir();
        profile.WriteString(SEC_FILES, KEY_PATH, data.string());
        profile.WriteString(SEC_COMM, KEY_DESTINATION, "Taipei.addr");
        NetworkPlan plan;
        plan.networkForm = NET_FORM_5XX_6XXE;
        // The three names form a chain: the profile names Taipei.addr, and that record names
        // Taipei.lan. Connect refuses a missing plan before it dials, so without these files the
        // failed dial would never be reached.
        WriteNetworkPlanFile(data / "Taipei.lan", plan);
        WriteDestinationFile(data / "Taipei.addr", DialupDestination::Make("Taipei.lan", "0227654321"));
        NoDialupCall call;
        CDialup logic(link, host, strings, engine, call, nullptr, profile);
        logic.OnInitDialog();
        ToolWindow<CDialupDialog> dlg(logic, strings, nullptr);
        dlg.show();
        Find<QPushButton>(dlg, IDC_DIAL_CONNECT)->click();
        // Measured straight after the click, while the error text is still held. The longer error
        // and the later failure text are two separate states to fit.
        ExpectFits(dlg, "dial-up window with a failed dial");
        auto* status = Find<QLabel>(dlg, IDC_DIAL_STATUS);
        const QString dialError = status->text();
        // Waits for a change from the earlier text and not for a fixed wording, so it works in
        // whichever language is loaded.
        ASSERT_TRUE(PumpUntil([&] { return status->text() != dialError; }));
        ExpectFits(dlg, "dial-up window after a failed call");
    }
    {
        ImportProgressDialog progress(strings, nullptr);
        // Set on the GUI thread and read by the import job, which runs on a thread of its own.
        std::atomic<bool> checked{false};
        // Run blocks until the job ends, so the check is queued beforehand and is carried out by
        // the event loop inside Run.
        QTimer::singleShot(0, [&] {
            // Once the label shows the count the job reached.
            auto shown = [] {
                QWidget* w = QApplication::activeModalWidget();
                auto* label = w ? w->findChild<QLabel*>() : nullptr;
                // The label must write the count without group separators for this to match.
                return label && label->text().contains("99999");
            };
            const bool up = PumpUntil(shown);
            EXPECT_TRUE(up) << "the import's progress with its count";
            if (up) ExpectFits(*QApplication::activeModalWidget(), "import progress");
            // Set also when the label never showed the count. The job below waits for this flag,
            // so otherwise Run would not return.
            checked = true;
        });
        progress.Run(100000, [&](ImportProgress& p) {
            // One short of the total, so the label shows a five-digit count while the import is
            // still under way.
            p.done = 99999;
            while (!checked.load()) std::this_thread::sleep_for(1ms);
        });
        EXPECT_TRUE(checked.load());
    }
}

// The shell's own: the login and the About box.
TEST_P(DialogsFit, LoginAndAbout)
{
    {
        platform::Profile profile{"537Server"};
        CLogin login(profile);
        login.SetDataFolder(env.DataDir().string());
        CLoginDialog dlg(login, [this](std::string_view key) { return strings.Get(key); });
        dlg.show();
        ExpectFits(dlg, "login");
    }
    {
        CAboutDlg dlg(strings);
        dlg.show();
        ExpectFits(dlg, "about");
    }
}

std::string LanguageName(const ::testing::TestParamInfo<std::string>& info)
{
    // A test name may hold only letters, digits and underscores and must not be empty. So
    // "Chinese_sim.dll" becomes Chinese_sim and the empty parameter becomes Builtin.
    return info.param.empty() ? "Builtin" : info.param.substr(0, info.param.find('.'));
}

// The list is kept by hand: a new language file is checked only after its name is added here. The
// empty name stands for the built-in texts.
INSTANTIATE_TEST_SUITE_P(EveryLanguage, DialogsFit,
                         ::testing::Values("", "English.dll", "Chinese_sim.dll", "Danish.dll", "Hungarian.dll"),
                         LanguageName);

} // namespace

// The offscreen platform with one 1,024 x 768 screen.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Declared first in this part of main so that the folder outlives the application that reads
    // the screen file from it.
    QTemporaryDir dir;
    const QString config = dir.filePath("screen.json");
    QFile f(config);
    // The code 2 tells a failed setup from failed tests, for which RUN_ALL_TESTS returns 1.
    if (!f.open(QIODevice::WriteOnly)) return 2;
    // The fixed 96 dpi keeps the pixel size of fonts given in points the same on every machine.
    f.write(QString(R"({"screens": [{"name": "fit", "x": 0, "y": 0, "width": %1, "height": %2, "logicalDpi": 96}]})")
                .arg(SCREEN_WIDTH)
                .arg(SCREEN_HEIGHT)
                .toUtf8());
    // Closing writes the buffered text to disk before the platform plugin reads it.
    f.close();
    // Qt chooses its platform in the QApplication constructor, so this must come first. It also
    // replaces a value already set in the environment.
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toUtf8());
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
