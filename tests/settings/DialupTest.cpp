// The dial-up window's logic over a fake call: the destination file byte for byte (first use,
// rebuilt, Add's copy), the listing, a typed name, Connect's refusals before any plan load,
// and the tick: connected, failed, timed out, Disconnect.

#include "server/settings/CDialup.h"
#include "server/settings/NetworkPlan.h"
#include "server/settings/SettingsStrings.h"

#include "server/app/AppProfile.h"
#include "tests/settings/DialupFakes.h"
#include "tests/settings/SettingsFixture.h"
#include "tests/support/SaveKill.h"
#include "tests/support/ScriptedLink.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using settingstest::BlockBytes;
using settingstest::Slurp;
using settingstest::Spit;

using dialupfakes::FakeCall;
using dialupfakes::Posts;

namespace {

// The record's bytes as the file holds them.
std::string Record(const std::string& plan, const std::string& phone, const std::string& mark = "580917")
{
    // Laid out by hand and not through the program's own record type, so the tests would notice a
    // moved field. The plan name starts at 0, the phone number at 200 and the mark at 300, with
    // zeros between. For "Site.lan" and "5551234" the bytes 0 to 7, 200 to 206 and 300 to 305 are
    // used.
    std::string b(DESTINATION_SIZE, '\0');
    // Replaces as many bytes as it puts in, so the record keeps its length and the later offsets
    // stay right.
    b.replace(0, plan.size(), plan);
    b.replace(200, phone.size(), phone);
    b.replace(300, mark.size(), mark);
    return b;
}

// The bytes of a plan file whose three tables hold one value throughout. Two plans with different
// fills can therefore be told apart by comparing bytes.
std::string Plan(std::int32_t form, std::uint8_t fill)
{
    NetworkPlan p;
    p.networkForm = form;
    p.pollNode.fill(fill);
    p.readerType.fill(fill);
    p.subNode.fill(fill);
    return p.Bytes();
}

// Holds one dial-up window's logic with its folder, profile and fakes. Files and profile values
// must be in place before Open, because OnInitDialog reads them. The logic object is declared last
// and so destroyed first, while the objects it was given still exist.
struct DialRig : settingstest::SettingsRig {
    testsupport::ScriptedLink link;
    platform::Profile profile{"537Server"};
    AppStrings strings;
    FakeCall call;
    Posts posts;
    std::unique_ptr<CDialup> dialup;

    // Points the profile at the test's own data folder, where the plan and destination files are
    // looked for.
    DialRig() { profile.WriteString(SEC_FILES, KEY_PATH, env.DataDir().string()); }
    fs::path Data(const std::string& name) const { return env.DataDir() / name; }
    // A site: its plan file and destination file, and the profile naming them.
    void Site(const std::string& dest, const std::string& plan, const std::string& phone)
    {
        // A plan of form 2 filled with 7, which the connection test expects to find in the share
        // block afterwards.
        Spit(Data(plan), Plan(2, 7));
        Spit(Data(dest), Record(plan, phone));
        profile.WriteString(SEC_COMM, KEY_DESTINATION, dest);
        profile.WriteString(SEC_COMM, KEY_LAN_CONFIG, plan);
        profile.WriteString(SEC_COMM, KEY_PHONE_NUM, phone);
    }
    CDialup& Open()
    {
        // Calling Open again replaces the earlier window. Controls, status text and the shortcuts
        // that read them can be used only after the first call.
        dialup = std::make_unique<CDialup>(link, host, strings, engine, call, &posts, profile);
        dialup->OnInitDialog();
        return *dialup;
    }
    const DialogControls& C() const { return dialup->Controls(); }
    std::string Status() const { return C().Text(IDC_DIAL_STATUS); }
    void Ticks(int n)
    {
        // Calls the timer handler directly, so a minute's waiting takes no real time and the tests
        // count ticks exactly.
        for (int i = 0; i < n; ++i) dialup->OnTimer();
    }
    int DonePosts() const
    {
        // Counts only the exact pair of message and parameter. A test that must rule out other
        // posts also looks at the size of the list.
        return static_cast<int>(std::count(posts.posted.begin(), posts.posted.end(),
                                           std::pair<unsigned, std::uint32_t>{UM_DIALUP_DONE, DIALUP_DONE_WPARAM}));
    }
};

TEST(DialupDestination, FirstUseWritesTheDefaultsAndCreatesDefaultAddr)
{
    // Nothing but the data path is in the profile, and the folder holds no destination or plan.
    DialRig r;
    r.Open();
    EXPECT_EQ(r.profile.GetString(SEC_COMM, KEY_PHONE_NUM), "00000000");
    EXPECT_EQ(r.profile.GetString(SEC_COMM, KEY_DESTINATION), "Default.addr");
    EXPECT_EQ(r.profile.GetString(SEC_COMM, KEY_LAN_CONFIG), "Default.lan");
    EXPECT_EQ(Slurp(r.Data("Default.addr")), Record("Default.lan", "00000000"));
    EXPECT_EQ(r.C().Text(IDC_DIAL_PHONE), "00000000");
    EXPECT_EQ(r.C().Items(IDC_DIAL_DESTINATION), std::vector<std::string>{"Default.addr"});
    EXPECT_EQ(r.C().Value(IDC_DIAL_DESTINATION), 0);
    // The profile and the record already name Default.lan, but the list shows files that exist, so
    // there is nothing to select.
    EXPECT_EQ(r.C().Value(IDC_DIAL_PLAN), -1) << "no plan file yet";
    EXPECT_TRUE(r.host.messages.empty());
}

TEST(DialupDestination, AFileOfTheWrongLengthIsKeptAsideAndRebuilt)
{
    DialRig r;
    // The plan and the number are set but no destination, so the default file name is used and the
    // rebuilt record takes its values from here.
    r.profile.WriteString(SEC_COMM, KEY_LAN_CONFIG, "Site.lan");
    r.profile.WriteString(SEC_COMM, KEY_PHONE_NUM, "5551234");
    // Any length but the record's own marks the file as unusable; its contents do not matter here.
    const std::string old(335, 'x');
    Spit(r.Data("Default.addr"), old);
    r.Open();
    EXPECT_EQ(Slurp(r.Data("Default.addr")), Record("Site.lan", "5551234"));
    int kept = 0;
    for (const auto& e : fs::directory_iterator(r.env.DataDir()))
        if (e.path().filename().string().starts_with("Default.addr.kept-")) {
            ++kept;
            // The user's old bytes must survive under the new name, since the rebuilt file takes
            // the place of the old one.
            EXPECT_EQ(Slurp(e.path()), old);
        }
    EXPECT_EQ(kept, 1);
    // The suffix comes after ".addr", so the copy has another extension and the listing passes it
    // by.
    EXPECT_EQ(r.C().Items(IDC_DIAL_DESTINATION), std::vector<std::string>{"Default.addr"})
        << "the kept copy is no destination";
}

TEST(DialupDestination, AddCopiesTheRecordUnderTheNextFreeNumber)
{
    DialRig r;
    r.Site("00001.addr", "Site.lan", "5551234");
    // The mark field is carried as it is, not rewritten.
    Spit(r.Data("00001.addr"), Record("Site.lan", "5551234", "ABCDEF"));
    // Takes the number 00002, so the first free one is 00003. Its different plan and phone would
    // show up if Add copied the wrong record.
    Spit(r.Data("00002.addr"), Record("Other.lan", "5559999"));
    r.Open();
    r.dialup->OnAddDestination();
    EXPECT_EQ(Slurp(r.Data("00003.addr")), Record("Site.lan", "5551234", "ABCDEF"));
    EXPECT_EQ(r.C().Items(IDC_DIAL_DESTINATION), (std::vector<std::string>{"00001.addr", "00002.addr", "00003.addr"}));
    // The new entry becomes the current one, so a following Add copies from 00003.addr.
    EXPECT_EQ(r.C().Value(IDC_DIAL_DESTINATION), 2);
    EXPECT_EQ(r.dialup->DestinationFile(), "00003.addr");
    EXPECT_EQ(r.profile.GetString(SEC_COMM, KEY_DESTINATION), "00001.addr") << "Add writes no profile value";

    // A file that appeared since the listing is never truncated: its number is passed over.
    Spit(r.Data("00004.addr"), "someone else's");
    // The window's list ends at 00003, so the next number would be 00004. The file on disk
    // decides, and the copy goes to 00005.
    r.dialup->OnAddDestination();
    EXPECT_EQ(Slurp(r.Data("00004.addr")), "someone else's");
    EXPECT_EQ(Slurp(r.Data("00005.addr")), Record("Site.lan", "5551234", "ABCDEF"));
    EXPECT_EQ(r.C().Items(IDC_DIAL_DESTINATION).back(), "00005.addr");
}

// Add killed at each step of its file's creation leaves no file or the whole record.
TEST(DialupDestination, AddKilledAtAnyStepLeavesNoFileOrTheWholeRecord)
{
    DialRig r;
    r.Site("00001.addr", "Site.lan", "5551234");
    r.Open();
    // The site already uses 00001, so 00002 is the name that Add will create.
    const fs::path added = r.Data("00002.addr");
    // The action is cut short at its successive steps, and the state left after each is read and
    // must be one of the two listed. An empty state means no file, which differs from a file with
    // no bytes: that would be a state with one empty text and is not allowed. The last function
    // removes the file so that each run starts alike.
    const auto seen = testsupport::StatesLeftByKills(
        [&] { r.dialup->OnAddDestination(); },
        [&] { return fs::exists(added) ? testsupport::SavedState{Slurp(added)} : testsupport::SavedState{}; },
        {{}, {Record("Site.lan", "5551234")}}, [&] { fs::remove(added); });
    // Both outcomes must have been seen. Otherwise the kills came only before or only after the
    // file appeared, and the test would show nothing about the moment between.
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);
}

TEST(Dialup, TheCombosListByExtensionInAnyCaseSortedByName)
{
    DialRig r;
    r.Site("b.addr", "Site.lan", "5551234");
    // Two names differ from the usual extension only in case and must be listed. "x.lan.bak",
    // "lan" and "z.txt" do not have the extension and must not be. The files are empty, so the
    // listing goes by name alone.
    for (const char* name : {"a.LAN", "c.lan", "x.lan.bak", "lan", "A.ADDR", "z.txt"}) Spit(r.Data(name), "");
    // Has the right extension but is a directory, so it must not be offered as a plan.
    fs::create_directory(r.Data("dir.lan"));
    r.profile.WriteString(SEC_COMM, KEY_LAN_CONFIG, "SITE.LAN");
    // The record says "site.lan", the profile "SITE.LAN" and the disk "Site.lan"; the entry must
    // still be found.
    Spit(r.Data("b.addr"), Record("site.lan", "5551234"));
    r.Open();
    // The order is by character code, with capitals before small letters, so "Site.lan" stands
    // ahead of "a.LAN".
    EXPECT_EQ(r.C().Items(IDC_DIAL_PLAN), (std::vector<std::string>{"Site.lan", "a.LAN", "c.lan"}));
    EXPECT_EQ(r.C().Value(IDC_DIAL_PLAN), 0) << "the record's plan, matched without case";
    EXPECT_EQ(r.C().Items(IDC_DIAL_DESTINATION), (std::vector<std::string>{"A.ADDR", "b.addr"}));
    EXPECT_EQ(r.C().Value(IDC_DIAL_DESTINATION), 1);
}

TEST(Dialup, ATypedNameRenamesTheCurrentDestination)
{
    struct Case {
        const char* typed;
        std::vector<std::string> items;   // after
        std::vector<std::string> files;   // the .addr files after
    };
    // A renamed entry keeps its place in the list, so "Win.addr" stays ahead of "Second.addr",
    // while the expected files are in sorted order. A path is cut at a slash or at a backslash,
    // and another extension is replaced: "/far/away/Renamed.txt" gives "Renamed.addr".
    const Case cases[] = {
        // Only the file-name part, with ".addr"; the new file written, then the old removed.
        {"/far/away/Renamed.txt", {"Renamed.addr", "Second.addr"}, {"Renamed.addr", "Second.addr"}},
        {"C:\\sites\\Win.addr", {"Win.addr", "Second.addr"}, {"Second.addr", "Win.addr"}},
        // A name equal to an entry selects it: nothing renamed, nothing removed.
        {"Second.addr", {"First.addr", "Second.addr"}, {"First.addr", "Second.addr"}},
        {"Second", {"First.addr", "Second.addr"}, {"First.addr", "Second.addr"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        DialRig r;
        r.Site("First.addr", "Site.lan", "5551234");
        Spit(r.Data("Second.addr"), Record("Site.lan", "5552222"));
        r.Open();
        // No selected entry together with a text is what the combo box holds after a name has been
        // typed.
        r.dialup->Controls().SetValue(IDC_DIAL_DESTINATION, -1);
        r.dialup->Controls().SetText(IDC_DIAL_DESTINATION, c.typed);
        r.dialup->OnOK();   // with no entry selected Connect takes the name only
        EXPECT_TRUE(r.call.numbers.empty());
        EXPECT_EQ(r.C().Items(IDC_DIAL_DESTINATION), c.items);
        std::vector<std::string> files;
        for (const auto& e : fs::directory_iterator(r.env.DataDir()))
            if (e.path().extension() == ".addr") files.push_back(e.path().filename().string());
        // A directory is read in no particular order, so the names are sorted before the
        // comparison.
        std::sort(files.begin(), files.end());
        EXPECT_EQ(files, c.files);
        EXPECT_NE(r.C().Value(IDC_DIAL_DESTINATION), -1);
        // The field shows the selected entry's full name afterwards: a typed "Second" reads
        // "Second.addr".
        EXPECT_EQ(r.C().Text(IDC_DIAL_DESTINATION), c.items[static_cast<std::size_t>(r.C().Value(IDC_DIAL_DESTINATION))]);
    }
}

TEST(Dialup, ADestinationThatCannotBeOpenedIsNamedAndNothingIsRemovedAtNoEntry)
{
    DialRig r;
    r.Site("First.addr", "Site.lan", "5551234");
    fs::create_directory(r.Data("Gone.addr"));   // no file can be made under this name
    r.profile.WriteString(SEC_COMM, KEY_DESTINATION, "Gone.addr");
    r.Open();
    // The message carries the full path, so the user can find what stands in the way.
    EXPECT_EQ(r.host.messages, (std::vector<RecordingDialogHost::Message>{
                                   {IDS_DIAL_DESTINATION_FILE, {r.Data("Gone.addr").string()}}}));
    EXPECT_EQ(r.C().Value(IDC_DIAL_DESTINATION), -1);

    // With no current destination there is nothing to rename. The typed name only makes a new
    // file, and neither First.addr nor the directory may be touched.
    r.dialup->Controls().SetText(IDC_DIAL_DESTINATION, "Fresh");
    r.dialup->OnSelectDestination();
    EXPECT_EQ(r.C().Items(IDC_DIAL_DESTINATION), (std::vector<std::string>{"First.addr", "Fresh.addr"}));
    EXPECT_EQ(r.C().Value(IDC_DIAL_DESTINATION), 1);
    EXPECT_TRUE(fs::exists(r.Data("First.addr")));
    EXPECT_TRUE(fs::is_directory(r.Data("Gone.addr")));
    EXPECT_EQ(Slurp(r.Data("Fresh.addr")), Record("Site.lan", "5551234"));
}

// Each refusal places no call, asks for no pause and leaves the plan fields as they were.
TEST(Dialup, ConnectRefusesBeforeAnyPlanIsLoaded)
{
    // The arrange step runs after Open, on a site that would connect, so it brings in the one
    // reason for refusal.
    struct Case {
        const char* name;
        std::function<void(DialRig&)> arrange;
        int message;
    };
    const Case cases[] = {
        {"a number too short for a call", [](DialRig& r) { r.dialup->Controls().SetText(IDC_DIAL_PHONE, "12"); },
         IDS_DIAL_NUMBER_REFUSED},
        {"a number that chains a command",
         [](DialRig& r) { r.dialup->Controls().SetText(IDC_DIAL_PHONE, "555;ATZ"); }, IDS_DIAL_NUMBER_REFUSED},
        {"no plan selected", [](DialRig& r) { r.dialup->Controls().SetValue(IDC_DIAL_PLAN, -1); },
         IDS_DIAL_PLAN_NOT_FOUND},
        {"the plan file gone", [](DialRig& r) { fs::remove(r.Data("Site.lan")); }, IDS_DIAL_PLAN_NOT_FOUND},
        {"a short plan", [](DialRig& r) { Spit(r.Data("Site.lan"), Plan(2, 7).substr(0, NETWORK_PLAN_SIZE - 1)); },
         IDS_DIAL_PLAN_NOT_FOUND},
        {"a plan of another form", [](DialRig& r) { Spit(r.Data("Site.lan"), Plan(4, 7)); }, IDS_DIAL_PLAN_NOT_FOUND},
        {"a plan name the record cannot hold",
         [](DialRig& r) {
             // 196 letters and ".lan" make 200 characters. The plan field runs from byte 0 to 199,
             // so the name would fill it and leave no room for a closing zero.
             const std::string name = std::string(196, 'p') + ".lan";
             Spit(r.Data(name), Plan(2, 7));
             // Lists the folder again, since the long-named plan was written after the window had
             // opened.
             r.dialup->OnInitDialog();
             const auto& items = r.C().Items(IDC_DIAL_PLAN);
             // Looked up by name, so the case does not depend on where the sorting puts it. The
             // assertion leaves only this function, not the test.
             const auto at = std::find(items.begin(), items.end(), name);
             ASSERT_NE(at, items.end());
             r.dialup->Controls().SetValue(IDC_DIAL_PLAN, static_cast<int>(at - items.begin()));
         },
         IDS_DIAL_PLAN_NOT_FOUND},
        {"a link thread that does not pause", [](DialRig& r) { r.engine.acknowledge = false; }, IDS_PLAN_NOT_PAUSED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DialRig r;
        r.Site("Site.addr", "Site.lan", "5551234");
        // Values that differ from the site's plan of form 2, so that even a partly loaded plan
        // would change the block.
        r.Share().networkForm = 1;
        r.Share().pollNode[3] = 1;
        const std::string before = BlockBytes(r.Share());
        r.Open();
        c.arrange(r);
        r.dialup->OnOK();
        EXPECT_EQ(r.host.MessageIds(), std::vector<int>{c.message});
        EXPECT_TRUE(r.call.numbers.empty());
        EXPECT_FALSE(r.dialup->Calling());
        EXPECT_EQ(BlockBytes(r.Share()), before);
        // Still the form set above; a loaded plan would have made it 2, as the connection test
        // shows.
        EXPECT_EQ(r.engine.formCopy, 1);
        EXPECT_EQ(r.engine.pauses, 0) << "every pause released";
        // A refused Connect must not leave a wait running. The whole limit is ticked through to
        // show that no late hang-up or post follows.
        r.Ticks(DIAL_TICK_LIMIT);
        EXPECT_EQ(r.call.hangUps, 0);
        EXPECT_TRUE(r.posts.posted.empty());
    }
}

TEST(Dialup, ConnectedPostsTheEndOnce)
{
    DialRig r;
    r.Site("Site.addr", "Site.lan", "5551234");
    r.Open();
    // Differs from the site's number, so the checks below can tell a saved number from the old
    // one.
    r.dialup->Controls().SetText(IDC_DIAL_PHONE, "0225551234");
    r.dialup->OnOK();
    EXPECT_TRUE(r.host.messages.empty());
    EXPECT_EQ(r.call.numbers, std::vector<std::string>{"0225551234"});
    EXPECT_EQ(r.host.modalWaits, 1) << "the plan's pause awaited without blocking the window";
    EXPECT_EQ(r.engine.pauses, 0);
    // The whole block is compared with the plan file, so the fields taken from the plan have
    // arrived unchanged.
    EXPECT_EQ(NetworkPlan::FromShare(r.Share()).Bytes(), Plan(2, 7));
    EXPECT_EQ(r.engine.formCopy, 2);
    EXPECT_EQ(r.Status(), "參數設定....");
    // The changed number went into the record and the profile.
    EXPECT_EQ(Slurp(r.Data("Site.addr")), Record("Site.lan", "0225551234"));
    EXPECT_EQ(r.profile.GetString(SEC_COMM, KEY_PHONE_NUM), "0225551234");

    r.call.stateText = "Proceeding";
    // The status follows the call's own state text while the connection is still being made.
    r.Ticks(3);
    EXPECT_EQ(r.Status(), "連線進行中......");
    r.call.stateText = "Connected";
    r.call.connected = true;
    // Ticks go on long after the connection, yet the end may be posted only at the first of them.
    r.Ticks(20);
    EXPECT_EQ(r.Status(), "連線成功 ....");
    EXPECT_EQ(r.DonePosts(), 1);
    EXPECT_EQ(r.posts.posted.size(), 1u);
    // The connection must stay up when the window has done its work.
    EXPECT_EQ(r.call.hangUps, 0);
}

// Connect with a new number and another plan, killed at each step of its saves: the profile
// holds both old values or both new ones.
TEST(Dialup, ConnectKilledAtAnyStepLeavesTheOldProfileValuesOrTheNew)
{
    DialRig r;
    r.Site("A.addr", "A.lan", "5551111");
    Spit(r.Data("B.lan"), Plan(3, 1));
    r.Open();
    r.dialup->Controls().SetText(IDC_DIAL_PHONE, "5552222");
    r.dialup->Controls().SetValue(IDC_DIAL_PLAN, 1);
    // Makes sure that the index chosen above is the other plan; with the wrong entry the test
    // would compare a plan with itself.
    ASSERT_EQ(r.C().Items(IDC_DIAL_PLAN)[1], "B.lan");
    // The profile file is put back to these bytes between runs, so that each kill starts from the
    // old values.
    const std::string oldFile = Slurp(r.profile.Path());
    // Phone and plan must change together. A new number with the old plan is in neither of the two
    // allowed states, and the test fails on it. The destination is the same in both.
    const auto seen = testsupport::StatesLeftByKills(
        [&] { r.dialup->OnOK(); },
        [&] {
            return testsupport::SavedState{r.profile.GetString(SEC_COMM, KEY_PHONE_NUM),
                                           r.profile.GetString(SEC_COMM, KEY_LAN_CONFIG),
                                           r.profile.GetString(SEC_COMM, KEY_DESTINATION)};
        },
        {{"5551111", "A.lan", "A.addr"}, {"5552222", "B.lan", "A.addr"}}, [&] { Spit(r.profile.Path(), oldFile); });
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);
}

TEST(Dialup, NoConnectionInSixtySecondsFailsAndHangsUp)
{
    DialRig r;
    r.Site("Site.addr", "Site.lan", "5551234");
    r.Open();
    r.dialup->OnOK();
    // One tick short of the limit the call is still waited for; the next tick must turn it into a
    // failure.
    r.Ticks(DIAL_TICK_LIMIT - 1);
    EXPECT_EQ(r.Status(), "參數設定....");
    EXPECT_EQ(r.call.hangUps, 0);
    r.Ticks(1);
    EXPECT_EQ(r.Status(), "連線失敗 !   忙線或無撥號音");
    EXPECT_EQ(r.call.hangUps, 1);
    r.Ticks(2);
    // One hang-up at the limit and one for each of the two further ticks.
    EXPECT_EQ(r.call.hangUps, 3) << "repeated until Disconnect";
    EXPECT_TRUE(r.posts.posted.empty());

    r.dialup->OnCancel();
    EXPECT_FALSE(r.dialup->Calling());
    // Disconnect adds a hang-up of its own to the three before, and only now is the end posted.
    EXPECT_EQ(r.call.hangUps, 4);
    EXPECT_EQ(r.DonePosts(), 1);
    // After Disconnect the ticks have no effect: the hang-up count stays at 4 and the tick counter
    // at 0.
    r.Ticks(5);
    EXPECT_EQ(r.call.hangUps, 4);
    EXPECT_EQ(r.dialup->Ticks(), 0);
}

TEST(Dialup, AFailedDialShowsItsErrorForThirtyTicksThenFails)
{
    DialRig r;
    r.Site("Site.addr", "Site.lan", "5551234");
    r.Open();
    // The fake also puts a nonzero result into its result word, so the window sees the failure
    // from the call's state as well.
    r.call.makeCallResult = LINEERR_OPERATIONFAILED;
    r.dialup->OnOK();
    // The code is negative as a signed 32-bit number and is shown as eight hexadecimal digits
    // without a sign.
    const std::string error = "Error Code:80000048\nFail to Dial !\nPlease Restart Computer !";
    EXPECT_EQ(r.Status(), error);
    EXPECT_EQ(r.host.beeps, 1);
    // The failed dial still counts as a call under way, because the ticks have to lead it from the
    // error text to the failure text.
    EXPECT_TRUE(r.dialup->Calling());
    // The error stays for the full hold, its last tick included. The tick after that shows the
    // failure and hangs up for the first time.
    r.Ticks(DIAL_FAILURE_HOLD_TICKS);
    EXPECT_EQ(r.Status(), error);
    EXPECT_EQ(r.call.hangUps, 0);
    r.Ticks(1);
    EXPECT_EQ(r.Status(), "連線失敗 !   忙線或無撥號音");
    EXPECT_EQ(r.call.hangUps, 1);
}

TEST(Dialup, DisconnectHangsUpAndPostsTheEnd)
{
    DialRig r;
    r.Open();
    // No number has been dialled, yet Disconnect hangs up and posts the end all the same.
    r.dialup->OnCancel();
    EXPECT_EQ(r.call.hangUps, 1);
    EXPECT_EQ(r.DonePosts(), 1);
    r.dialup->OnCancel();
    EXPECT_EQ(r.DonePosts(), 1) << "once: the window is going";
}

} // namespace
