// The start-up and shut-down of 537Server with a fake platform, window, engine and login over
// a real profile in the test's own folders.

#include "server/app/AccessLevels.h"
#include "server/app/ControllerNames.h"
#include "server/app/CVelmorApp.h"
#include "tests/app/AppFakes.h"
#include "platform/AtomicFile.h"
#include "tests/support/SaveKill.h"
#include "tests/support/TestEnv.h"

#include <fstream>
#include <gtest/gtest.h>
#include <set>

using namespace appfakes;
namespace fs = std::filesystem;

namespace {

// The rig joins CVelmorApp to fakes that share one CallLog, so calls to different services form a
// single sequence whose order can be compared. A test changes the profile or a fake first, then
// calls Init, and afterwards reads the log, the messages and the values left in the engine. The
// order of the members matters: env comes before the profile that lives in its folders, log before
// the fakes that use it, and app last, so that it is destroyed while the services it points to
// still exist.
struct StartupRig {
    testsupport::TestEnv env;
    platform::Profile profile{"537Server"};
    CallLog log;
    FakePlatform platform{log};
    FakeInstance instance{log};
    FakeWindow window{log};
    FakeEngine engine{log};
    FakeLogin login{log};
    FakeChild child{log};
    CVelmorApp app;

    StartupRig()
    {
        // An empty Path or UserMap ends the start with the reinstall message, so the rig supplies
        // both. Tests that need the failure overwrite them before Init.
        profile.WriteString("Files", "Path", Data() + "/");
        profile.WriteString("Files", "UserMap", "VelmorShare.map");
        profile.WriteString("Files", "Access", "Access.dat");
        // Must come before InitInstance, which works through these pointers. The rig keeps
        // ownership of the objects.
        app.Attach({&platform, &instance, &window, &engine, &login, &child, &profile});
    }
    std::string Data() const { return env.DataDir().string(); }
    // With an empty command line the picture is Server.bmp in the data folder; any other text is
    // taken as the picture's path.
    int Init(std::string_view cmd = {}) { return app.InitInstance(cmd); }
};

} // namespace

TEST(Startup, RunsEveryStepInOrderAndReturnsOne)
{
    StartupRig rig;
    ASSERT_EQ(rig.Init(), 1);
    // The log below has only eight calls, because it records what reaches the fakes. The step
    // count also covers work that leaves no entry there, such as writing the two files.
    EXPECT_EQ(rig.app.StepsDone(), 21);
    EXPECT_TRUE(rig.platform.messages.empty());
    const std::vector<std::string> expected = {"instance.acquire", "sockets.init",   "window.open",
                                               "window.maximised", "engine.openLink", "engine.start",
                                               "engine.run",       "login.load"};
    EXPECT_EQ(rig.log.calls, expected);
    EXPECT_EQ(rig.window.opened, fs::path(rig.Data() + "/Server.bmp"));
    EXPECT_EQ(rig.platform.currentFolder, fs::path(rig.Data() + "/"));
    EXPECT_EQ(rig.login.messageFolder, rig.Data() + "/");
    EXPECT_EQ(rig.login.dataFolder, rig.Data() + "/");
    // The files the start-up makes in the data folder.
    EXPECT_EQ(fs::file_size(rig.env.DataDir() / "Access.dat"), ACCESS_LEVELS_SIZE);
    EXPECT_EQ(fs::file_size(rig.env.DataDir() / "ControllerName.txt"), DefaultControllerNameFile().size());
    // The clock values the link thread reads.
    EXPECT_TRUE(rig.engine.clock.clockCheck.load());
    EXPECT_FALSE(rig.engine.clock.clockSyncRequest.load());
    EXPECT_EQ(rig.engine.clock.lastMatchedMinute.load(), -1);
}

// Each case breaks one thing in an otherwise good start. Several checks after the sockets log no
// call, so their cases share "sockets.init" as the last step and are told apart by the message.
TEST(Startup, FailureTableMessagesAndWhereItStops)
{
    struct Case {
        const char* name;
        // Runs between the making of the rig and Init, so it can replace profile entries the
        // constructor wrote.
        std::function<void(StartupRig&)> arrange;
        std::string message;    // empty: none; "picture": the picture's message
        const char* lastStep;   // the last service call before the start-up stopped
    };
    const std::vector<Case> cases = {
        {"sockets", [](StartupRig& r) { r.platform.socketsOk = false; }, std::string(MSG_SOCKETS_FAILED),
         "sockets.init"},
        {"components", [](StartupRig& r) { r.platform.componentsOk = false; }, std::string(MSG_OLE_FAILED),
         "sockets.init"},
        {"platform", [](StartupRig& r) { r.platform.platformLine = 0; }, std::string(MSG_OS_FAILED), "sockets.init"},
        {"path empty", [](StartupRig& r) { r.profile.WriteString("Files", "Path", ""); }, std::string(MSG_REINSTALL),
         "sockets.init"},
        {"usermap empty", [](StartupRig& r) { r.profile.WriteString("Files", "UserMap", ""); },
         std::string(MSG_REINSTALL), "sockets.init"},
        {"picture", [](StartupRig& r) { r.window.openOk = false; }, "picture", "window.open"},
        {"open link", [](StartupRig& r) { r.engine.openLink = 0; }, "", "engine.openLink"},
        {"engine start", [](StartupRig& r) { r.engine.start = 0; }, "", "engine.start"},
        {"another server", [](StartupRig& r) { r.instance.mayRun = false; }, "", "instance.bringUp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartupRig rig;
        c.arrange(rig);
        // A second copy gives 0 here like a failed start. Only ExitInstance tells the two apart.
        EXPECT_EQ(rig.Init(), 0);
        // A copy, so that removing the message entry below leaves the rig's log as it was.
        std::vector<std::string> calls = rig.log.calls;
        if (c.message.empty()) {
            EXPECT_TRUE(rig.platform.messages.empty());
        } else {
            // The picture's text contains the folder of this case's rig, which does not exist yet
            // when the table is built, so it is put together here.
            const std::string want =
                c.message == "picture" ? "Can not open bitmap file: " + rig.Data() + "/Server.bmp !" : c.message;
            ASSERT_EQ(rig.platform.messages.size(), 1u);
            EXPECT_EQ(rig.platform.messages[0], want);
            // Showing a message is itself logged, and must be the last thing done. With that entry
            // removed, the last call is the service step that ended the start.
            ASSERT_EQ(calls.back(), "message");
            calls.pop_back();
        }
        // back() on an empty vector is undefined, so an empty log ends the test here.
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.back(), c.lastStep);
        // The program's status: a failed start is not a success; a second copy is.
        EXPECT_EQ(rig.app.ExitInstance(), std::string(c.lastStep) == "instance.bringUp" ? 0 : 1);
    }
}

// Running the engine and loading the login come after the link in the step order, so an engine
// that does not start must leave both uncalled. IndexOf gives -1 for a call that was not logged.
TEST(Startup, LinkFailureComesAfterTheWindowWasShown)
{
    StartupRig rig;
    rig.engine.start = 0;
    EXPECT_EQ(rig.Init(), 0);
    EXPECT_LT(rig.log.IndexOf("window.maximised"), rig.log.IndexOf("engine.openLink"));
    EXPECT_EQ(rig.log.IndexOf("engine.run"), -1);
    EXPECT_EQ(rig.log.IndexOf("login.load"), -1);
}

TEST(Startup, CommandLineNamesThePictureAndItsFailure)
{
    StartupRig rig;
    rig.window.openOk = false;
    // The path is used as given, without the data folder in front, and the message repeats it
    // unchanged.
    EXPECT_EQ(rig.Init("/no/such/plan.bmp"), 0);
    EXPECT_EQ(rig.window.opened, fs::path("/no/such/plan.bmp"));
    ASSERT_EQ(rig.platform.messages.size(), 1u);
    EXPECT_EQ(rig.platform.messages[0], "Can not open bitmap file: /no/such/plan.bmp !");
}

TEST(Startup, SavedPlacementKeepsTheWindowHidden)
{
    StartupRig rig;
    // This one entry decides between the two ways of showing the window: hidden when a placement
    // is saved, maximised when none is.
    rig.profile.WriteString("Window Pos", "Rect", "0010 0010 0810 0610");
    ASSERT_EQ(rig.Init(), 1);
    EXPECT_NE(rig.log.IndexOf("window.hidden"), -1);
    EXPECT_EQ(rig.log.IndexOf("window.maximised"), -1);
}

TEST(Startup, LanguageFailureIsShownAndStartUpGoesOn)
{
    StartupRig rig;
    // The rig has no Language folder, so both Danish.dll and the English file tried after it are
    // missing. One message names both, and the texts then come from the built-in table, as the
    // lookup of 10083 shows.
    rig.platform.language = {LANG_DANISH, SUBLANG_DEFAULT};
    ASSERT_EQ(rig.Init(), 1);
    ASSERT_EQ(rig.platform.messages.size(), 1u);
    const std::string lang = rig.Data() + "/Language/";
    EXPECT_EQ(rig.platform.messages[0],
              "Can't open: " + lang + "Danish.dll and " + lang + "English.Dll, Used default Language !");
    EXPECT_FALSE(rig.app.Strings().HasLanguage());
    EXPECT_EQ(rig.app.Strings().Get(10083), "控制器型號錯誤");
}

TEST(Startup, ChildProgramWordAndStart)
{
    {
        StartupRig rig;
        // Any value other than 0 would do. It shows that the start-up writes the word even when no
        // child is wanted, rather than leaving what was there.
        rig.engine.share.childStarted = 7;
        ASSERT_EQ(rig.Init(), 1);
        EXPECT_EQ(rig.engine.share.childStarted, 0);
        EXPECT_EQ(rig.log.IndexOf("child.start"), -1);
    }
    {
        // A child that cannot be started is not reported, and the word stays 1.
        StartupRig rig;
        rig.profile.WriteInt("Settings", "CallProcess", 1);
        rig.profile.WriteString("Settings", "ChildProcess", "");
        rig.child.ok = false;
        ASSERT_EQ(rig.Init(), 1);
        // The word says that a child was asked for, not that it runs. The start is attempted even
        // with an empty program name.
        EXPECT_EQ(rig.engine.share.childStarted, 1);
        EXPECT_NE(rig.log.IndexOf("child.start"), -1);
        EXPECT_TRUE(rig.platform.messages.empty());
    }
    {
        StartupRig rig;
        rig.profile.WriteInt("Settings", "CallProcess", 1);
        rig.profile.WriteString("Settings", "ChildProcess", "/opt/pelox/bin/client");
        // The command line holds the program's name as its first word and is handed on exactly as
        // stored.
        rig.profile.WriteString("Settings", "ChildProcessCmd", "client --hidden");
        ASSERT_EQ(rig.Init(), 1);
        EXPECT_EQ(rig.child.program, "/opt/pelox/bin/client");
        EXPECT_EQ(rig.child.commandLine, "client --hidden");
    }
}

std::set<std::string> Names(const fs::path& dir)
{
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

// Saves killed before this start left their temporary files in the data folder and the
// profile folder; the start-up removes them (not a second copy, which hands over at once),
// and leaves another program's files of the common pattern alone.
TEST(Startup, RemovesTheTemporaryFilesOfKilledSavesFromTheDataAndProfileFolders)
{
    StartupRig rig;
    const fs::path config = rig.profile.Path().parent_path();
    std::ofstream(rig.env.DataDir() / ".Site.lan.Ab12Cd") << "another program's";
    std::ofstream(config / ".Kestrin.ini.Ab12Cd") << "another program's";
    auto killedAtWrite = [](const std::function<void()>& save) {
        return testsupport::RunSaveKilledAt(save, 1, platform::SaveStep::Written);
    };
    ASSERT_EQ(killedAtWrite([&] { platform::ReplaceFileAtomically(rig.env.DataDir() / "Site.lan", "plan"); }),
              testsupport::SaveEnd::Killed);
    ASSERT_EQ(killedAtWrite([] { platform::Profile("Kestrin").WriteInt("Files", "Port", 2); }),
              testsupport::SaveEnd::Killed);
    const auto dataBefore = Names(rig.env.DataDir());
    const auto configBefore = Names(config);
    ASSERT_EQ(dataBefore.size(), 2u);

    rig.instance.mayRun = false;
    ASSERT_EQ(rig.Init(), 0);
    EXPECT_EQ(Names(rig.env.DataDir()), dataBefore) << "a second copy removes nothing";
    EXPECT_EQ(Names(config), configBefore);

    rig.instance.mayRun = true;
    ASSERT_EQ(rig.Init(), 1);
    const auto data = Names(rig.env.DataDir());
    EXPECT_TRUE(data.count(".Site.lan.Ab12Cd"));
    EXPECT_FALSE(data.count("Site.lan"));
    for (const auto& name : data) EXPECT_FALSE(name.starts_with(".Site.lan.") && name != ".Site.lan.Ab12Cd") << name;
    const auto kept = Names(config);
    EXPECT_TRUE(kept.count(".Kestrin.ini.Ab12Cd"));
    for (const auto& name : kept)
        EXPECT_FALSE(name.starts_with(".Kestrin.ini.") && name != ".Kestrin.ini.Ab12Cd") << name;
}

TEST(Startup, ClockValuesFromTheProfile)
{
    StartupRig rig;
    rig.profile.WriteInt("Settings", "TimeCheck", 0);
    // The times are minutes of the day: 8 * 60 + 30 = 510 for half past eight, and 23 * 60 = 1380
    // for eleven at night.
    rig.profile.WriteInt("Settings", "UpdateRTC1", 8 * 60 + 30);
    rig.profile.WriteInt("Settings", "UpdateRTC2", 23 * 60);
    // Leftovers from an earlier run, set so that the checks below prove a reset and not just
    // untouched initial values.
    rig.engine.clock.clockSyncRequest.store(true);
    rig.engine.clock.lastMatchedMinute.store(5);
    ASSERT_EQ(rig.Init(), 1);
    EXPECT_FALSE(rig.engine.clock.clockCheck.load());
    EXPECT_FALSE(rig.engine.clock.clockSyncRequest.load());
    EXPECT_EQ(rig.engine.clock.syncMinute1.load(), 510);
    EXPECT_EQ(rig.engine.clock.syncMinute2.load(), 1380);
    // No minute of the day is negative, so -1 cannot equal a real one and the first match is not
    // taken for a repeat.
    EXPECT_EQ(rig.engine.clock.lastMatchedMinute.load(), -1);
}

TEST(Shutdown, OrderWithAnOperatorLoggedIn)
{
    StartupRig rig;
    ASSERT_EQ(rig.Init(), 1);
    rig.login.SetLoggedIn(true);
    // Drops the start-up's calls, so that the comparison sees the shutdown alone.
    rig.log.calls.clear();
    EXPECT_EQ(rig.app.ExitInstance(), 0);
    // The logout is recorded before the engine stops, the engine stops before its link closes, and
    // the instance is released last, when the link and the sockets are no longer in use.
    const std::vector<std::string> expected = {"login.record21", "engine.stop", "engine.closeLink", "sockets.release",
                                               "instance.release"};
    EXPECT_EQ(rig.log.calls, expected);
}

TEST(Shutdown, AfterAFailedStartOnlyWhatWasBroughtUpIsReleased)
{
    {
        StartupRig rig;
        rig.engine.start = 0;
        ASSERT_EQ(rig.Init(), 0);
        rig.log.calls.clear();
        rig.app.ExitInstance();
        // The link was opened before the engine failed to start, so it still has to be closed.
        // Stop is called as well and must cope with an engine that never ran.
        const std::vector<std::string> expected = {"engine.stop(idle)", "engine.closeLink", "sockets.release",
                                                   "instance.release"};
        EXPECT_EQ(rig.log.calls, expected);
    }
    {
        StartupRig rig;
        rig.platform.socketsOk = false;
        ASSERT_EQ(rig.Init(), 0);
        rig.log.calls.clear();
        rig.app.ExitInstance();
        // Sockets that did not come up must not be released, and with nobody logged in there is no
        // logout to record.
        EXPECT_EQ(rig.log.IndexOf("sockets.release"), -1);
        EXPECT_EQ(rig.log.IndexOf("login.record21"), -1);
    }
}
