// The .lan plan file: its bytes, the save and the checked load, and what the load leaves alone.

#include "server/settings/NetworkPlan.h"
#include "server/settings/PlanFileCommands.h"
#include "server/settings/SettingsStrings.h"

#include "protocol/NetworkForm.h"
#include "server/app/CommandTable.h"
#include "tests/settings/SettingsFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sys/stat.h>

using settingstest::BlockBytes;
using settingstest::SettingsRig;
using settingstest::Slurp;
using settingstest::Spit;

namespace {

// Gives every field a pattern that depends on the node, so that a field saved from or loaded to a
// wrong offset shows up in a byte comparison. Types and TCP/IP fields are filled too, although the
// plan file does not carry them.
void FillPlan(ShareBlock& s, std::int32_t form)
{
    s.networkForm = form;
    for (std::size_t n = 0; n < SHARE_NODES; ++n) {
        // Every third node is flagged with its own number: node 3 gets 3, node 4 gets 0. Node 0
        // gets 0 as well, because its number is 0.
        s.pollNode[n] = n % 3 == 0 ? static_cast<std::int32_t>(n) : 0;
        s.readerType[n] = static_cast<std::uint8_t>(n % 4);
        // The exclusive or gives each node a differently ordered row: row 0 starts 0, 1, 2 and row
        // 1 starts 1, 0, 3.
        for (std::size_t k = 0; k < SHARE_SUB_NODES; ++k) s.subNode[n][k] = static_cast<std::uint8_t>(n ^ k);
        s.nodeType[n] = static_cast<std::int32_t>(n % 18);
        s.tcpNode[n] = n % 2 == 0;
        s.tcpPort[n] = static_cast<std::int32_t>(4000 + n);
        s.tcpAddress[n] = 0x7F000001u + static_cast<std::uint32_t>(n);
    }
}

// The plan image as the file holds it, built from the block's own bytes at their offsets.
std::string ExpectedImage(const ShareBlock& s)
{
    const std::string b = BlockBytes(s);
    // The four pieces add up to 4 + 1024 + 256 + 65536 = 66820 bytes. The poll flags end at 9468
    // and the reader types begin at 10492, so the 1024 bytes between them are left out of the
    // file.
    return b.substr(8440, 4) + b.substr(8444, 1024) + b.substr(10492, 256) + b.substr(10748, 65536);
}

} // namespace

TEST(NetworkPlanFile, SaveWritesTheFourFieldsByteForByteWorldReadable)
{
    SettingsRig rig;
    FillPlan(rig.Share(), NET_FORM_318E);
    rig.Share().pollNode[7] = -2;   // a nonzero flag is kept as it is
    const auto file = rig.env.DataDir() / "site";   // no extension: ".lan" is added
    rig.host.nextFileNames = {file.string()};
    OnSaveNetworkPlan(rig.engine, rig.host);
    EXPECT_TRUE(rig.host.messages.empty());
    const std::string bytes = Slurp(file.string() + ".lan");
    ASSERT_EQ(bytes.size(), NETWORK_PLAN_SIZE);
    EXPECT_EQ(bytes, ExpectedImage(rig.Share()));
    // Flag 7 starts at file offset 32, after the 4-byte form and seven 4-byte flags. -2 in
    // little-endian order is FE FF FF FF, so the flag is written whole and not reduced to 0 or 1.
    EXPECT_EQ(bytes.substr(4 + 4 * 7, 4), std::string("\xFE\xFF\xFF\xFF", 4));
    struct stat st {};
    ASSERT_EQ(::stat((file.string() + ".lan").c_str(), &st), 0);
    // The mask drops the file type bits from st_mode and leaves the permissions: the owner may
    // write, everyone may read.
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_EQ(rig.engine.pausesAsked, 0) << "a save pauses nothing";
}

TEST(NetworkPlanFile, SaveThenLoadRestoresThePlanAndLeavesTypesAndTcpAlone)
{
    SettingsRig rig;
    FillPlan(rig.Share(), NET_FORM_318E);
    const std::string before = BlockBytes(rig.Share());
    // An upper-case extension counts as .lan. If the save had added a second one, the load below
    // would not find the file under this name.
    const auto file = rig.env.DataDir() / "Site.LAN";
    rig.host.nextFileNames = {file.string()};
    OnSaveNetworkPlan(rig.engine, rig.host);

    // Another plan meanwhile, and other types and TCP/IP fields that the load must keep.
    ShareBlock other{};
    FillPlan(other, NET_FORM_5XX_6XXE);
    // The same value everywhere, unlike the saved pattern, so a load that skipped even part of the
    // sub-node table would be noticed.
    std::memset(other.subNode, 9, sizeof other.subNode);
    rig.Share().networkForm = other.networkForm;
    std::memcpy(rig.Share().subNode, other.subNode, sizeof other.subNode);
    std::fill(std::begin(rig.Share().pollNode), std::end(rig.Share().pollNode), 1);
    rig.Share().nodeType[3] = 17;
    rig.Share().tcpPort[3] = 9001;
    // The expected block is the state at the time of the save plus the two edits made after it.
    // Comparing all the bytes checks both halves at once: the plan fields went back, and node type
    // 17 and port 9001 stayed.
    ShareBlock expected{};
    std::memcpy(&expected, before.data(), sizeof expected);
    expected.nodeType[3] = 17;
    expected.tcpPort[3] = 9001;

    rig.host.nextFileNames = {file.string()};
    OnLoadNetworkPlan(rig.engine, rig.host);
    EXPECT_TRUE(rig.host.messages.empty());
    EXPECT_EQ(BlockBytes(rig.Share()), BlockBytes(expected));
    // The form is kept in two places, the shared block and the engine's own copy. The load has to
    // set both, or the two would disagree about the plan in force.
    EXPECT_EQ(rig.engine.formCopy, NET_FORM_318E);
    EXPECT_EQ(rig.engine.pausesAsked, 1);
    EXPECT_EQ(rig.engine.pauses, 0) << "released";
    EXPECT_FALSE(rig.engine.planChanged) << "a load keeps the TCP/IP connection";
}

TEST(NetworkPlanFile, SaveRefusesNamesOtherThanLan)
{
    SettingsRig rig;
    // Three names carry another extension, and the last shows that only the final extension
    // counts, not a .lan further in.
    for (const char* name : {"Login.dat", "rights.acc", "UserMap.sio", "plan.lan.bak"}) {
        const auto file = rig.env.DataDir() / name;
        rig.host.messages.clear();
        rig.host.nextFileNames = {file.string()};
        OnSaveNetworkPlan(rig.engine, rig.host);
        EXPECT_EQ(rig.host.messages,
                  (std::vector<RecordingDialogHost::Message>{{IDS_PLAN_NAME_REFUSED, {file.string()}}}))
            << name;
        EXPECT_FALSE(std::filesystem::exists(file)) << name;
    }
    // An extension that is .lan in any mix of case is kept as typed; only a name without an
    // extension gets one.
    EXPECT_EQ(PlanSaveName("a/b.Lan"), std::filesystem::path("a/b.Lan"));
    EXPECT_EQ(PlanSaveName("a/b"), std::filesystem::path("a/b.lan"));
    // Cancel: nothing.
    rig.host.messages.clear();
    // No file name is set for this call, which stands for the user closing the file dialog without
    // choosing.
    OnSaveNetworkPlan(rig.engine, rig.host);
    EXPECT_TRUE(rig.host.messages.empty());
}

TEST(NetworkPlanFile, LoadChecksTheWholeFileFirst)
{
    SettingsRig rig;
    // The block starts with another form than the file's, so a refused load that still wrote
    // something would change the bytes compared below.
    FillPlan(rig.Share(), NET_FORM_5XX_6XXE);
    const std::string before = BlockBytes(rig.Share());
    ShareBlock source{};
    FillPlan(source, NET_FORM_318E);
    const std::string good = ExpectedImage(source);

    struct Case {
        const char* name;
        std::string bytes;
    };
    std::string form7 = good;
    // The form is the first field and its low byte comes first, so this one byte turns the form
    // into 7, too high to be accepted.
    form7[0] = 7;
    std::string negative = good;
    // Four FF bytes are -1 as a signed 32-bit form. An upper limit alone would let it through, so
    // the lower one needs its own case.
    negative.replace(0, 4, "\xFF\xFF\xFF\xFF");
    // The short file lacks a single byte, 66819 of 66820, which pins the size limit exactly.
    const Case refused[] = {
        {"short.lan", good.substr(0, NETWORK_PLAN_SIZE - 1)},
        {"empty.lan", ""},
        {"form7.lan", form7},
        {"negative.lan", negative},
    };
    for (const Case& c : refused) {
        const auto file = rig.env.DataDir() / c.name;
        Spit(file, c.bytes);
        rig.host.messages.clear();
        rig.host.nextFileNames = {file.string()};
        OnLoadNetworkPlan(rig.engine, rig.host);
        EXPECT_EQ(rig.host.messages,
                  (std::vector<RecordingDialogHost::Message>{{IDS_PLAN_FILE_REFUSED, {file.string()}}}))
            << c.name;
        // The whole block is compared, not just the plan fields, because a refused file must leave
        // no partial write.
        EXPECT_EQ(BlockBytes(rig.Share()), before) << c.name;
    }
    EXPECT_EQ(rig.engine.pausesAsked, 0) << "nothing refused is written, so nothing is paused";
    // A missing file is refused the same way.
    rig.host.messages.clear();
    rig.host.nextFileNames = {(rig.env.DataDir() / "missing.lan").string()};
    OnLoadNetworkPlan(rig.engine, rig.host);
    EXPECT_EQ(rig.host.MessageIds(), std::vector<int>{IDS_PLAN_FILE_REFUSED});

    // A longer file: its first 66820 bytes.
    const auto longer = rig.env.DataDir() / "longer.lan";
    // The extra bytes are 55, a value that would show if they were taken in place of plan bytes.
    Spit(longer, good + std::string(100, '\x55'));
    rig.host.messages.clear();
    rig.host.nextFileNames = {longer.string()};
    OnLoadNetworkPlan(rig.engine, rig.host);
    EXPECT_TRUE(rig.host.messages.empty());
    // Rebuilding the image from the block compares only the four fields that a plan file carries.
    EXPECT_EQ(ExpectedImage(rig.Share()), good);
}

TEST(NetworkPlanFile, AFormTwoPlanIsLoadedAndTheCommandsFollowIt)
{
    SettingsRig rig;
    ShareBlock source{};
    FillPlan(source, NET_FORM_2);
    const auto file = rig.env.DataDir() / "form2.lan";
    Spit(file, ExpectedImage(source));
    // Calls the loader itself, without the file dialog, so the result code can be checked
    // directly.
    ASSERT_EQ(LoadNetworkPlanFile(rig.engine, file), PlanLoad::Loaded);
    EXPECT_EQ(rig.Share().networkForm, NET_FORM_2);
    EXPECT_EQ(rig.engine.formCopy, NET_FORM_2);

    EnableContext c;
    c.level = 63;
    // Commands are enabled by the engine's copy of the form, so this also shows that the load
    // brought the copy up to date.
    c.form = rig.engine.NetworkFormCopy();
    EXPECT_FALSE(CommandEnabled(ID_RDB_SETTINGS, c));
    EXPECT_FALSE(CommandEnabled(ID_537E_NODES_ON_318, c));
    EXPECT_TRUE(CommandEnabled(ID_316_PARAMETERS, c));
    EXPECT_TRUE(CommandEnabled(ID_LOAD_NETWORK_PLAN, c));
    // Only the level changes here; the form is still the loaded one. The load command, enabled
    // just above, must now be off for lack of level alone.
    c.level = 0;
    EXPECT_FALSE(CommandEnabled(ID_LOAD_NETWORK_PLAN, c)) << "the load needs the settings level";
    EXPECT_FALSE(CommandEnabled(ID_SAVE_NETWORK_PLAN, c)) << "so does the save";
}

// The file itself is valid, so the missing acknowledgement is the only reason for the load to
// fail. The block may be written only once the link thread has stopped using it.
TEST(NetworkPlanFile, LoadNotAcknowledgedChangesNothingAndReleasesThePause)
{
    SettingsRig rig;
    FillPlan(rig.Share(), NET_FORM_5XX_6XXE);
    const std::string before = BlockBytes(rig.Share());
    ShareBlock source{};
    FillPlan(source, NET_FORM_318E);
    const auto file = rig.env.DataDir() / "p.lan";
    Spit(file, ExpectedImage(source));
    rig.engine.acknowledge = false;
    rig.host.nextFileNames = {file.string()};
    OnLoadNetworkPlan(rig.engine, rig.host);
    EXPECT_EQ(rig.host.MessageIds(), std::vector<int>{IDS_PLAN_NOT_PAUSED});
    EXPECT_EQ(BlockBytes(rig.Share()), before);
    // FillPlan writes only the shared block, and nothing in this test sets the copy, so 1 is the
    // value the engine double starts with.
    EXPECT_EQ(rig.engine.formCopy, 1);
    EXPECT_EQ(rig.engine.pauses, 0);
}
