// The table from a command to its dialog: it agrees with the main frame's command table, and
// RunDialogCommand applies a row's opening right and its need of the engine before any window.

#include "server/app/CommandTable.h"
#include "server/commands/DialogCommandTable.h"
#include "server/settings/SettingsStrings.h"
#include "server/dialogs/QtDialogHost.h"
#include "tests/app/AppFakes.h"
#include "tests/support/RecordingFilePicker.h"
#include "tests/support/RecordingMessages.h"
#include "tests/support/TestEnv.h"
#include "tests/support/QtPump.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>

namespace {

// Every command the frame hands on (CommandAction::Dialog or ChannelList) has exactly one row,
// and the frame reads the ChannelList for exactly the rows that take it; nothing else has a row.
TEST(DialogCommandTable, AgreesWithTheFramesCommandTable)
{
    std::set<int> handedOn;
    for (const CommandInfo& info : CommandTable()) {
        const DialogCommandRow* row = FindDialogCommand(info.id);
        const bool dialog = info.action == CommandAction::Dialog || info.action == CommandAction::ChannelList;
        EXPECT_EQ(row != nullptr, dialog) << info.name;
        if (row) {
            EXPECT_EQ(row->channelList, info.action == CommandAction::ChannelList) << info.name;
        }
        if (dialog) handedOn.insert(info.id);
    }
    std::set<int> rows;
    for (const DialogCommandRow& row : DialogCommandTable()) {
        EXPECT_TRUE(rows.insert(row.id).second) << row.id;
        EXPECT_NE(row.open, nullptr) << row.id;
    }
    EXPECT_EQ(rows, handedOn);
}

struct Rig {
    testsupport::TestEnv env;
    appfakes::CallLog log;
    appfakes::FakeEngine engine{log};
    appfakes::FakeLogin login{log};
    AppStrings strings;
    RecordingMessages messages;
    RecordingFilePicker files;
    platform::Profile profile{"537Server"};

    DialogCommandContext Context(bool withLogin)
    {
        DialogCommandContext c{strings, engine, messages, files, profile, nullptr, {}, nullptr, nullptr, {}, {}};
        if (withLogin) {
            c.login = &login;
            c.access = [] { return DefaultAccessLevels(); };
            c.setAccess = [](const AccessLevels&) {};
        }
        return c;
    }

    // What the host shows for string `id`.
    QStringList Shown(int id)
    {
        RecordingMessages expected;
        QtDialogHost(strings, expected, files, nullptr).ShowMessage(id);
        return expected.shown;
    }

    // Runs `id`; the caption of any window it opened (none expected) goes to `opened`.
    bool Run(int id, const DialogCommandContext& c, QString& opened)
    {
        bool ran = false;
        opened = CloseFirstModal([&] { ran = RunDialogCommand(id, c); }, std::chrono::milliseconds(100));
        return ran;
    }
};

// Level 9 under the default levels (settings 10, rights 20): the right checked at opening
// refuses with 12301 before any window; with no session at all the command is not run.
TEST(DialogCommandTable, ARightBelowTheLevelRefusesAtOpening)
{
    for (int id : {ID_SERIAL_PORT, ID_ATTENDANCE_METHOD, ID_OPERATION_RIGHTS}) {
        SCOPED_TRACE(id);
        Rig r;
        r.login.level = 9;
        QString opened;
        EXPECT_TRUE(r.Run(id, r.Context(true), opened));
        EXPECT_TRUE(opened.isEmpty()) << opened.toStdString();
        EXPECT_EQ(r.messages.shown, r.Shown(IDS_NO_RIGHT));

        Rig none;
        EXPECT_FALSE(none.Run(id, none.Context(false), opened));
        EXPECT_TRUE(none.messages.shown.isEmpty());
    }
}

// The dialogs that work on the engine's shared block: without an engine, 10007 and no window.
TEST(DialogCommandTable, ADialogOverTheSharedBlockNeedsTheEngine)
{
    for (int id : {ID_NETWORK_PLAN, ID_537E_NODES_ON_318, ID_643E_649E_PARAMETERS}) {
        SCOPED_TRACE(id);
        Rig r;
        ASSERT_EQ(r.engine.Share(), nullptr);
        QString opened;
        EXPECT_TRUE(r.Run(id, r.Context(true), opened));
        EXPECT_TRUE(opened.isEmpty()) << opened.toStdString();
        EXPECT_EQ(r.messages.shown, r.Shown(IDS_COMM_ERROR));
    }
}

} // namespace
