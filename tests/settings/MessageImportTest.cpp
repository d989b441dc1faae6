// The message import: only daily names, never the destination itself, records appended
// unchanged and applied, the count taken at the start and said at the end, and every way out
// releasing the pause.

#include "server/settings/MessageImport.h"
#include "server/settings/SettingsStrings.h"

#include "tests/settings/SettingsFixture.h"

#include <gtest/gtest.h>

using settingstest::SettingsRig;
using settingstest::Slurp;
using settingstest::Spit;

namespace {

// Runs the job here, on the test's thread.
struct DirectRunner final : ProgressRunner {
    // Keeps the record count the import announces, so a test can tell it apart from the number of
    // records really applied.
    std::size_t total = 0;
    // The job runs to its end before this returns, so a test can look at files and engine state
    // right after the import call without waiting.
    void Run(std::size_t t, const std::function<void(ImportProgress&)>& job) override
    {
        total = t;
        ImportProgress progress;
        job(progress);
    }
};

// Each record is one repeated letter, the next record the next letter: Records(2, 'a') is a block
// of 'a' followed by a block of 'b'. A lost, doubled or swapped record therefore shows in the file
// content.
std::string Records(int n, char first)
{
    std::string b;
    for (int i = 0; i < n; ++i) b += std::string(MESSAGE_RECORD_SIZE, static_cast<char>(first + i));
    return b;
}

} // namespace

TEST(MessageImport, TwoHundredFiftyBytesAppendTwoRecordsAndApplyThem)
{
    SettingsRig rig;
    const auto source = rig.env.Root() / "remote" / "20241231.MSG";
    std::filesystem::create_directories(source.parent_path());
    Spit(source, Records(2, 'a') + std::string(50, 'z'));
    const auto dest = rig.env.DataDir() / "20241231.msg";
    Spit(dest, Records(1, 'X'));
    DirectRunner runner;
    rig.host.nextFileNames = {source.string()};
    OnImportMessageFile(rig.engine, rig.host, runner, rig.env.DataDir());
    // The end says how many records went where.
    EXPECT_EQ(rig.host.messages,
              (std::vector<RecordingDialogHost::Message>{{IDS_IMPORT_DONE, {"2", dest.string()}}}));
    EXPECT_EQ(runner.total, 2u);
    EXPECT_EQ(Slurp(dest), Records(1, 'X') + Records(2, 'a'));
    ASSERT_EQ(rig.engine.dutyRecords.size(), 2u);
    EXPECT_EQ(rig.engine.dutyRecords[1].bytes[0], 'b');
    EXPECT_EQ(rig.engine.pausesAsked, 1);
    EXPECT_EQ(rig.engine.pauses, 0);
    // Paused before the first record, resumed after the last.
    EXPECT_EQ(rig.log.calls, (std::vector<std::string>{"engine.pause", "engine.duty", "engine.duty", "engine.resume"}));
    EXPECT_FALSE(std::filesystem::exists(rig.env.DataDir() / "20241231.MSG"));
}

TEST(MessageImport, TheDestinationItselfIsRefusedBeforeAnythingIsAppended)
{
    SettingsRig rig;
    const auto file = rig.env.DataDir() / "20240101.msg";
    Spit(file, Records(3, 'a'));
    // The data folder's own file, and the same file reached through a hard link and a
    // symbolic link elsewhere: each is the destination.
    const auto elsewhere = rig.env.Root() / "elsewhere";
    std::filesystem::create_directories(elsewhere);
    std::filesystem::create_hard_link(file, elsewhere / "20240101.msg");
    std::filesystem::create_directories(elsewhere / "sym");
    std::filesystem::create_symlink(file, elsewhere / "sym" / "20240101.MSG");
    for (const auto& chosen : {file, elsewhere / "20240101.msg", elsewhere / "sym" / "20240101.MSG"}) {
        SCOPED_TRACE(chosen.string());
        rig.host.messages.clear();
        rig.host.nextFileNames = {chosen.string()};
        DirectRunner runner;
        OnImportMessageFile(rig.engine, rig.host, runner, rig.env.DataDir());
        EXPECT_EQ(rig.host.messages,
                  (std::vector<RecordingDialogHost::Message>{{IDS_IMPORT_SAME_FILE, {chosen.string()}}}));
    }
    EXPECT_EQ(Slurp(file), Records(3, 'a'));
    EXPECT_TRUE(rig.engine.dutyRecords.empty());
    EXPECT_EQ(rig.engine.pausesAsked, 0);
}

TEST(MessageImport, OnlyDailyNamesAreTaken)
{
    SettingsRig rig;
    // Each name breaks the rule in its own way: no date at all, seven digits, nine digits, eight
    // letters, another extension, an extension after .msg, and a dash among the eight characters.
    for (const char* name : {"Login.dat", "UserMap.sio", "2024123.msg", "202412310.msg", "abcdefgh.msg",
                             "20241231.txt", "20241231.msg.bak", "2024-231.msg"}) {
        const auto source = rig.env.Root() / name;
        Spit(source, Records(1, 'a'));
        // One rig serves all the names and the whole message list is compared, so the refusal of
        // the previous name has to go first.
        rig.host.messages.clear();
        rig.host.nextFileNames = {source.string()};
        DirectRunner runner;
        OnImportMessageFile(rig.engine, rig.host, runner, rig.env.DataDir());
        EXPECT_EQ(rig.host.messages,
                  (std::vector<RecordingDialogHost::Message>{{IDS_IMPORT_NAME_REFUSED, {source.string()}}}))
            << name;
    }
    // The sources lie in the root, not in the data directory, so anything found here would have
    // been written by an import.
    EXPECT_TRUE(std::filesystem::is_empty(rig.env.DataDir()));
    EXPECT_EQ(rig.engine.pausesAsked, 0);
    // The accepted form drops the directory and puts the extension in lower case.
    EXPECT_EQ(DailyMessageName("x/20241231.Msg"), "20241231.msg");
}

TEST(MessageImport, AReadErrorMidwayEndsTheImportWithItsCount)
{
    SettingsRig rig;
    const auto source = rig.env.Root() / "20240202.msg";
    Spit(source, Records(3, 'a'));
    // The source loses its last two records while the first is being applied.
    struct Truncating final : ProgressRunner {
        std::filesystem::path file;
        void Run(std::size_t, const std::function<void(ImportProgress&)>& job) override
        {
            // By now the count of 3 has been taken. The file keeps one full record and 10 bytes,
            // so the first read succeeds and the second comes up short.
            std::filesystem::resize_file(file, MESSAGE_RECORD_SIZE + 10);
            ImportProgress p;
            job(p);
        }
    } runner;
    runner.file = source;
    rig.host.nextFileNames = {source.string()};
    OnImportMessageFile(rig.engine, rig.host, runner, rig.env.DataDir());
    // The two arguments are the records done and the records counted at the start: 1 of 3.
    EXPECT_EQ(rig.host.messages, (std::vector<RecordingDialogHost::Message>{{IDS_IMPORT_STOPPED, {"1", "3"}}}));
    EXPECT_EQ(Slurp(rig.env.DataDir() / "20240202.msg"), Records(1, 'a'));
    EXPECT_EQ(rig.engine.dutyRecords.size(), 1u);
    EXPECT_EQ(rig.engine.pauses, 0);
}

// The append comes before the apply. When it fails on the first record, the engine has seen
// nothing, the message says 0 of 2, and the pause is still released.
TEST(MessageImport, ARecordThatCannotBeAppendedIsNotApplied)
{
    SettingsRig rig;
    const auto source = rig.env.Root() / "20240303.msg";
    Spit(source, Records(2, 'a'));
    std::filesystem::create_directories(rig.env.DataDir() / "20240303.msg");   // no file can go there
    DirectRunner runner;
    rig.host.nextFileNames = {source.string()};
    OnImportMessageFile(rig.engine, rig.host, runner, rig.env.DataDir());
    EXPECT_EQ(rig.host.messages, (std::vector<RecordingDialogHost::Message>{{IDS_IMPORT_STOPPED, {"0", "2"}}}));
    EXPECT_TRUE(rig.engine.dutyRecords.empty());
    EXPECT_EQ(rig.engine.pauses, 0);
}

TEST(MessageImport, NotPausedOrUnreadableChangesNothing)
{
    SettingsRig rig;
    const auto source = rig.env.Root() / "20240404.msg";
    Spit(source, Records(2, 'a'));
    // The engine takes the pause request but never confirms it. The import must then write nothing
    // and withdraw the request, which is why pauses ends at 0.
    rig.engine.acknowledge = false;
    DirectRunner runner;
    rig.host.nextFileNames = {source.string()};
    OnImportMessageFile(rig.engine, rig.host, runner, rig.env.DataDir());
    EXPECT_EQ(rig.host.MessageIds(), std::vector<int>{IDS_PLAN_NOT_PAUSED});
    EXPECT_FALSE(std::filesystem::exists(rig.env.DataDir() / "20240404.msg"));
    EXPECT_EQ(rig.engine.pauses, 0);

    rig.host.messages.clear();
    // This file was never created, though its name is a valid daily one. The engine still does not
    // acknowledge, so getting the read message and not the pause message shows that the source is
    // opened before a pause is asked for.
    rig.host.nextFileNames = {(rig.env.Root() / "20240505.msg").string()};
    OnImportMessageFile(rig.engine, rig.host, runner, rig.env.DataDir());
    EXPECT_EQ(rig.host.MessageIds(), std::vector<int>{IDS_CANNOT_READ_FILE});
}

TEST(MessageImport, AStopAskedEndsAfterTheCurrentRecord)
{
    SettingsRig rig;
    const auto source = rig.env.Root() / "20240606.msg";
    Spit(source, Records(3, 'a'));
    auto job = MessageImportJob::Open(source, rig.env.DataDir() / "20240606.msg");
    ASSERT_TRUE(job);
    EXPECT_EQ(job->Count(), 3u);
    ImportProgress progress;
    // The stop is set before Run, so it is seen before the first record: the job ends as Stopped
    // with 0 of its 3 records done.
    progress.stop = true;
    const ImportResult r = job->Run(rig.engine, progress);
    EXPECT_EQ(r.end, ImportEnd::Stopped);
    EXPECT_EQ(r.done, 0u);
}
