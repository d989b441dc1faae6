// The connection view offscreen: it opens while its build still waits on the link, with a bar
// over the polled nodes, then shows the tree with nothing expanded; Exit during the build
// closes it at once and sends nothing after the request in flight; the command opens it.

#include "server/tools/connection/CNodeOnlineDialog.h"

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
#include "tests/support/GateLink.h"
#include "tests/support/McuTestSupport.h"
#include "tests/support/QtPump.h"
#include "tests/support/SioRequestLink.h"
#include "sim/SimLine.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using mcutest::Reply;
using testsupport::ScriptedLink;
using toolstest::GateLink;

namespace {

struct NodeOnlineDialogFixture : ::testing::Test {
    NodeOnlineDialogFixture()
    {
        snapshot.networkForm = 1;
        for (int n : {1, 4}) snapshot.polled[static_cast<std::size_t>(n)] = true;
        snapshot.nodeType[4] = 13;
        snapshot.failCount[1] = 3;
    }
    testsupport::TestEnv env;
    ScriptedLink script;
    GateLink gate{script};
    AppStrings strings;
    RecordingMessages messages;
    RecordingFilePicker files;
    QtDialogHost host{strings, messages, files, nullptr};
    NodeOnlineSnapshot snapshot;
};

bool NothingExpanded(QTreeWidgetItem* item)
{
    if (item->isExpanded()) return false;
    for (int k = 0; k < item->childCount(); ++k)
        if (!NothingExpanded(item->child(k))) return false;
    return true;
}

} // namespace

TEST_F(NodeOnlineDialogFixture, OpensAtOnceAndShowsTheTreeWhenBuilt)
{
    script.Expect("02 04 15", Reply(4, 0x03, "00 01 02 00 " + mcutest::Repeat(0, 8) + " 83 " + mcutest::Repeat(0, 6)));
    CNodeOnline logic(gate, host, snapshot, {}, strings.Get("dialog.1044.root"));
    ToolWindow<CNodeOnlineDialog> dlg(logic, strings, nullptr);
    dlg.show();
    ASSERT_TRUE(PumpUntil([&] { return gate.Arrived() == 1; }));
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.windowTitle(), QString("控制器連線狀況"));
    EXPECT_EQ(dlg.findChild<QPushButton*>("id1")->text(), QString("離開"));
    EXPECT_TRUE(dlg.findChild<QPushButton*>("id1")->isEnabled());
    auto* bar = dlg.findChild<QProgressBar*>("nodeProgress");
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->maximum(), 2);
    EXPECT_EQ(dlg.Tree()->topLevelItemCount(), 0);

    gate.Open();
    ASSERT_TRUE(PumpUntil([&] { return dlg.Shown(); }));
    EXPECT_TRUE(script.Done());
    EXPECT_FALSE(bar->isVisible());
    ASSERT_EQ(dlg.Tree()->topLevelItemCount(), 1);
    QTreeWidgetItem* root = dlg.Tree()->topLevelItem(0);
    EXPECT_EQ(root->text(0), "ROOT");
    ASSERT_EQ(root->childCount(), 2);
    EXPECT_EQ(root->child(0)->text(0), "546E V3/i(004)");
    EXPECT_EQ(root->child(1)->text(0), "537E(001)");
    ASSERT_EQ(root->child(0)->childCount(), 2);
    EXPECT_EQ(root->child(0)->child(0)->text(0), "537HL(10)");
    EXPECT_FALSE(root->child(0)->child(0)->icon(0).isNull());
    EXPECT_TRUE(NothingExpanded(root));
}

TEST_F(NodeOnlineDialogFixture, ExitDuringTheBuildClosesAtOnce)
{
    snapshot.failCount[1] = 0;   // two requests to make
    script.Expect("02 01 15");
    CNodeOnline logic(gate, host, snapshot, {}, "ROOT");
    {
        ToolWindow<CNodeOnlineDialog> dlg(logic, strings, nullptr);
        dlg.show();
        ASSERT_TRUE(PumpUntil([&] { return gate.Arrived() == 1; }));
        QTest::mouseClick(dlg.findChild<QPushButton*>("id1"), Qt::LeftButton);
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(dlg.result(), QDialog::Rejected);
        gate.Open();   // the request in flight ends; the dialog's end joins the worker
    }
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(script.log.size(), 1u);
    EXPECT_FALSE(logic.Built());
}

TEST(NodeOnlineCommand, TheCommandOpensTheView)
{
    testsupport::TestEnv env;
    appfakes::CallLog log;
    appfakes::FakeEngine engine(log);
    AppStrings strings;
    RecordingMessages messages;
    RecordingFilePicker files;
    platform::Profile profile{"537Server"};
    bool ran = false;
    const QString caption = CloseFirstModal([&] {
        ran = RunDialogCommand(ID_CONNECTION_VIEW, {strings, engine, messages, files, profile, nullptr, {}, nullptr, nullptr, {}, {}});
    });
    EXPECT_TRUE(ran);
    EXPECT_EQ(caption, QString("控制器連線狀況"));
    EXPECT_TRUE(messages.shown.isEmpty());
}

// The real engine on a pty where nothing answers: Exit while the first request waits on the
// line closes the view at once, its request is given up, and nothing more goes on the line.
TEST(NodeOnlineOnTheLine, ExitWhileARequestWaitsReturnsAtOnceAndSendsNothingMore)
{
    testsupport::TestEnv env;
    SimLine line;   // no node on it
    line.Start();
    // A real line's reply wait: the close must come far sooner than the attempt in flight.
    auto sio = StartSioOnLine(env, line.SlavePath(), NET_FORM_318E, SERIAL_LINE_TIMEOUTS);
    ASSERT_TRUE(sio);
    SioLink link(*sio);
    AppStrings strings;
    RecordingMessages messages;
    RecordingFilePicker files;
    QtDialogHost host{strings, messages, files, nullptr};
    NodeOnlineSnapshot snapshot;
    snapshot.networkForm = NET_FORM_318E;
    snapshot.polled[1] = true;   // a 318 on line: its configuration is asked first
    CNodeOnline logic(link, host, snapshot, {}, "ROOT");

    auto dlg = std::make_unique<ToolWindow<CNodeOnlineDialog>>(logic, strings, nullptr);
    dlg->show();
    ASSERT_TRUE(PumpUntil([&] { return line.Stats().framesReceived >= 1; }));
    QElapsedTimer closing;
    closing.start();
    QTest::mouseClick(dlg->findChild<QPushButton*>("id1"), Qt::LeftButton);
    dlg.reset();
    // Far below the one attempt in flight (3.5 s and more), let alone the three of the request.
    EXPECT_LT(closing.elapsed(), 1000);
    const auto sent = line.Stats().framesReceived;

    // The link thread ends the attempt in flight and tries no more.
    ASSERT_TRUE(testsupport::WaitFor([&] { return sio->Share()->MailboxState(0) == MAILBOX_DONE; }, std::chrono::seconds(20)));
    EXPECT_EQ(line.Stats().framesReceived, sent);
    EXPECT_FALSE(logic.Built());
    EXPECT_TRUE(messages.shown.isEmpty());
    sio->Stop();
    sio->CloseLink();
    line.Stop();
}
