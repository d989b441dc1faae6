// The template transfers over a scripted link that records the mailboxes-only flag at each
// request: the request sequences byte for byte, the uploads against the committed fixtures,
// and the flag cleared on every way out.

#include "server/tools/fingerprint/CDlgEdit624.h"
#include "server/tools/fingerprint/TemplateCommands.h"
#include "server/tools/fingerprint/TemplateTransfer.h"

#include "protocol/CommandCodes.h"
#include "protocol/NetworkForm.h"
#include "tests/support/RecordingDialogHost.h"
#include "server/dialogs/ToolStrings.h"
#include "tests/support/ScriptedLink.h"
#include "tests/support/TestEnv.h"
#include "tests/support/PumpedQueue.h"
#include "tests/support/RecordingSleeper.h"
#include "tests/tools/fingerprint/ToolTestReplies.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

using namespace std::chrono_literals;
using testsupport::ScriptedLink;
using toolstest::Reply;
using toolstest::Request;

namespace {

std::vector<std::uint8_t> Slurp(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::filesystem::path Fixture(const std::string& name)
{
    return std::filesystem::path(TEMPLATE_DATA_DIR) / name;
}

// The scripted link, and the flag as it was at each request.
class FlagLink final : public RequestLink {
public:
    int Transact(std::size_t len, std::span<std::uint8_t, REQUEST_BUFFER_SIZE> request,
                 std::span<std::uint8_t, REQUEST_BUFFER_SIZE> reply) override
    {
        flagAt.push_back(flag);
        if (during && flagAt.size() == duringRequest) during();
        return script.Transact(len, request, reply);
    }
    void Switch(bool on)
    {
        flag = on;
        ++switches;
    }
    ScriptedLink script;
    bool flag = false;
    int switches = 0;
    std::vector<bool> flagAt;
    // Run while request number `duringRequest` (from 1) is on the line.
    std::function<void()> during;
    std::size_t duringRequest = 0;
};

// What a transfer shows on its bar and status line: its own, or the editor's it watches.
struct Recorder {
    Recorder() { Watch(bar); }
    void Watch(BarProgress& p)
    {
        p.textSink = [this](const std::string& t) { statuses.push_back(t); };
        p.sink = [this](int done, int total) {
            last = done;
            this->total = total;
        };
    }
    BarProgress bar;
    std::vector<std::string> statuses;
    int last = -1, total = -1;
};

// Replies of a reader.
std::string Ack(std::uint8_t node) { return Reply(node, RSP_ACK); }
std::string Fp1Count(std::uint8_t node, int count)
{
    return Reply(node, RSP_DATA,
                 {0, 0, 0, 1, 0, 0, 0, 0xAA, 0, 0, 1, static_cast<std::uint8_t>(count & 0xFF),
                  static_cast<std::uint8_t>(count >> 8)});
}
std::string SifGood(std::uint8_t node)
{
    std::vector<std::uint8_t> d(18, 0);
    d[13] = 'a';
    return Reply(node, RSP_ACK, d);
}
std::string Req(std::uint8_t node, std::uint8_t cmd, const std::vector<std::uint8_t>& d) { return Request(node, cmd, d); }

struct Rig {
    Rig()
    {
        share->networkForm = NET_FORM_5XX_6XXE;
    }
    TemplateTransfer Transfer() { return TemplateTransfer(requester, host, progress.bar, sleeper, [this](bool on) { link.Switch(on); }); }
    void Reader(int node, int type, bool polled = true)
    {
        share->nodeType[node] = type;
        share->pollNode[node] = polled ? 1 : 0;
        share->failCount[node] = 0;
    }

    testsupport::TestEnv env;
    std::unique_ptr<ShareBlock> share = std::make_unique<ShareBlock>();
    FlagLink link;
    ToolRequester requester = ToolRequester::ForShare(link, *share);
    RecordingDialogHost host;
    Recorder progress;
    toolstest::RecordingSleeper sleeper;
};

// The FP1 write of one template (delete + count, eight pieces, commit) as the reader sees it.
void ExpectFp1Write(ScriptedLink& s, std::uint8_t node, int field, std::span<const std::uint8_t> tmpl, int countAfter)
{
    const auto t = std::span<const std::uint8_t, FP1_TEMPLATE_SIZE>(tmpl.data(), FP1_TEMPLATE_SIZE);
    s.Expect(Req(node, CMD_FP_MODULE, Fp1Delete(field)), Ack(node));
    s.Expect(Req(node, CMD_FP_MODULE, ::Fp1Count()), Fp1Count(node, countAfter - 1));
    const Fp1TemplateImage img = MakeFp1TemplateImage(t);
    for (std::size_t off = 0; off < img.size(); off += 200) {
        const std::size_t len = std::min<std::size_t>(200, img.size() - off);
        s.Expect(Req(node, CMD_FP_WRITE_TEMPLATE, Fp1PieceWrite(off, std::span(img).subspan(off, len))), Ack(node));
    }
    s.Expect(Req(node, CMD_FP_WRITE_TEMPLATE, Fp1Commit(field)), Fp1Count(node, countAfter));
}

std::span<const std::uint8_t> RecordAt(const std::vector<std::uint8_t>& file, std::size_t size, std::size_t i)
{
    return std::span(file).subspan(i * size, size);
}

} // namespace

TEST(TemplateTransfer, Fp1DownloadOfTwoRecordsToTwoReaders)
{
    Rig r;
    r.Reader(3, 8);
    r.Reader(4, 8);
    r.Reader(5, 15);   // another type: not in the scope
    const auto file = Slurp(Fixture("three.FP1"));
    ScriptedLink& s = r.link.script;
    for (std::uint8_t node : {3, 4}) {
        s.Expect(Req(node, CMD_FP_SET_SCANNING, {1}), Ack(node));
        // Range 0..0: the 9999 record (index 0) and index 1; index 3 is outside.
        ExpectFp1Write(s, node, 9999, RecordAt(file, 2048, 0).subspan(4, 1432), 1);
        ExpectFp1Write(s, node, 1, RecordAt(file, 2048, 1).subspan(4, 1432), 2);
        s.Expect(Req(node, CMD_FP_SET_SCANNING, {0}), Ack(node));
        s.Expect(Req(node, CMD_FP_SET_SCANNING, {0}), Ack(node));
    }
    TemplateScope scope{3, 0, 0, false};
    TemplateTransfer t = r.Transfer();
    t.Download(TemplateModule::Fp1, TemplateNodes(*r.share, scope, false), scope, Fixture("three.FP1"));

    EXPECT_TRUE(s.Done());
    EXPECT_EQ(r.sleeper.pauses, (std::vector<std::chrono::milliseconds>{1000ms, 1000ms, 1000ms, 1000ms}));
    EXPECT_TRUE(std::all_of(r.link.flagAt.begin(), r.link.flagAt.end(), [](bool f) { return f; }));
    EXPECT_FALSE(r.link.flag);
    EXPECT_TRUE(r.host.messages.empty());
    EXPECT_EQ(r.progress.statuses.back(), "Completed !");
    EXPECT_NE(std::find(r.progress.statuses.begin(), r.progress.statuses.end(), "Index :004:0000.2........"),
              r.progress.statuses.end());
    EXPECT_EQ(r.progress.last, 6);   // 3 records x 2 nodes
    EXPECT_EQ(r.progress.total, 6);
}

TEST(TemplateTransfer, Fp1FileOf2050BytesIsOneRecord)
{
    Rig r;
    r.Reader(1, 15);
    const auto file = Slurp(Fixture("tail.FP1"));
    ASSERT_EQ(file.size(), 2050u);
    ScriptedLink& s = r.link.script;
    s.Expect(Req(1, CMD_FP_SET_SCANNING, {1}), Ack(1));
    ExpectFp1Write(s, 1, 1, std::span(file).subspan(4, 1432), 7);
    s.Expect(Req(1, CMD_FP_SET_SCANNING, {0}), Ack(1));
    s.Expect(Req(1, CMD_FP_SET_SCANNING, {0}), Ack(1));
    TemplateScope scope{1, 0, 9999, true};
    TemplateTransfer t = r.Transfer();
    t.Download(TemplateModule::Fp1, TemplateNodes(*r.share, scope, false), scope, Fixture("tail.FP1"));
    EXPECT_TRUE(s.Done());
    EXPECT_EQ(t.TemplateCount(), 7);
    EXPECT_EQ(r.progress.total, 1);
}

TEST(TemplateTransfer, FpdReadBackComparesTheFirst802Bytes)
{
    struct Case {
        std::size_t differingByte;
        bool passes;
    };
    for (const Case c : {Case{800, false}, Case{805, true}}) {
        SCOPED_TRACE(c.differingByte);
        Rig r;
        r.Reader(2, 5);
        const auto file = Slurp(Fixture("three.fpd"));
        auto rec = std::vector<std::uint8_t>(RecordAt(file, 1024, 2).begin(), RecordAt(file, 1024, 2).end());
        auto back = rec;
        back[c.differingByte] ^= 0xFF;
        ScriptedLink& s = r.link.script;
        s.Expect(Req(2, CMD_FP_MODULE, FpdPrepareDownload()));   // prepare replies are not examined
        s.Expect(Req(2, CMD_FP_MODULE, FpdPrepare()));
        for (int attempt = 0; attempt < (c.passes ? 1 : 3); ++attempt) {
            for (int k = 0; k < 4; ++k)
                s.Expect(Req(2, CMD_FP_WRITE_TEMPLATE, ChunkWrite(3, k, std::span(rec).subspan(2 + 200 * k, 212))),
                         Ack(2));
            for (int k = 0; k < 4; ++k) {
                std::vector<std::uint8_t> d{static_cast<std::uint8_t>(k)};
                d.insert(d.end(), back.begin() + 2 + 200 * k, back.begin() + 2 + 200 * k + 212);
                s.Expect(Req(2, CMD_FP_READ_TEMPLATE, ChunkRead(3, k)), Reply(2, RSP_DATA, d));
            }
        }
        TemplateScope scope{2, 1, 1, true};
        TemplateTransfer t = r.Transfer();
        t.Download(TemplateModule::Fpd, TemplateNodes(*r.share, scope, false), scope, Fixture("three.fpd"));
        EXPECT_TRUE(s.Done());
        EXPECT_EQ(r.host.MessageIds(), c.passes ? std::vector<int>{} : std::vector<int>{IDS_COMM_ERROR});
        EXPECT_EQ(r.sleeper.pauses.front(), 200ms);
        EXPECT_EQ(r.sleeper.pauses.size(), c.passes ? 2u : 4u);   // 200, then 2000 per attempt
        EXPECT_FALSE(r.link.flag);
    }
}

TEST(TemplateTransfer, AbortStillPreparesAndFinishesTheLaterNodes)
{
    Rig r;
    r.Reader(6, 17);
    r.Reader(7, 17);
    const auto file = Slurp(Fixture("three.SIF"));
    ScriptedLink& s = r.link.script;
    auto prepare = [&](std::uint8_t n) {
        s.Expect(Req(n, CMD_FP_MODULE, SifSetMode('0')), SifGood(n));
        s.Expect(Req(n, CMD_FP_SHOW_TEXT, ShowText("Update Database!", 1500)), Ack(n));
    };
    auto finish = [&](std::uint8_t n) {
        s.Expect(Req(n, CMD_FP_MODULE, SifSetMode('1')), SifGood(n));
        s.Expect(Req(n, CMD_FP_SHOW_TEXT, ShowText("Completed !     ", 50)), Ack(n));
    };
    prepare(6);
    for (int attempt = 0; attempt < 3; ++attempt)   // chunk 0 of the first record, silence
        s.Expect(Req(6, CMD_FP_WRITE_TEMPLATE, ChunkWrite(9999, 0, RecordAt(file, 772, 0).subspan(4, 192))));
    finish(6);
    prepare(7);   // no record goes to node 7
    finish(7);
    TemplateScope scope{6, 0, 9999, false};
    TemplateTransfer t = r.Transfer();
    t.Download(TemplateModule::Sif, TemplateNodes(*r.share, scope, false), scope, Fixture("three.SIF"));
    EXPECT_TRUE(s.Done());
    EXPECT_EQ(r.host.MessageIds(), std::vector<int>{IDS_COMM_ERROR});
    EXPECT_FALSE(r.link.flag);
}

TEST(TemplateTransfer, Fp1DeleteOfAllUsersIsOneDeleteAll)
{
    Rig r;
    r.Reader(3, 8);
    ScriptedLink& s = r.link.script;
    s.Expect(Req(3, CMD_FP_SET_SCANNING, {1}), Ack(3));
    s.Expect(Req(3, CMD_FP_MODULE, Fp1Delete(-1)), Ack(3));
    s.Expect(Req(3, CMD_FP_MODULE, ::Fp1Count()), Fp1Count(3, 0));
    s.Expect(Req(3, CMD_FP_SET_SCANNING, {0}), Ack(3));
    TemplateScope scope{3, 0, 9999, true};
    TemplateTransfer t = r.Transfer();
    t.Delete(TemplateModule::Fp1, TemplateNodes(*r.share, scope, true), scope);
    EXPECT_TRUE(s.Done());
    EXPECT_EQ(r.progress.statuses.back(), "Delete Completed !");
    EXPECT_TRUE(r.link.flagAt.at(0));
    EXPECT_FALSE(r.link.flag);
}

TEST(TemplateTransfer, Fp1RangeDeleteOnASilentReaderEndsThatNodesLoop)
{
    Rig r;
    r.Reader(3, 8);
    r.Reader(4, 8);
    ScriptedLink& s = r.link.script;
    s.Expect(Req(3, CMD_FP_SET_SCANNING, {1}), Ack(3));
    s.Expect(Req(3, CMD_FP_MODULE, Fp1Delete(1)));   // silence: one box, no more deletes here
    s.Expect(Req(3, CMD_FP_SET_SCANNING, {0}), Ack(3));
    s.Expect(Req(4, CMD_FP_SET_SCANNING, {1}), Ack(4));
    // User 0: index 1, then index 0 as 9999; a bad count goes on.
    s.Expect(Req(4, CMD_FP_MODULE, Fp1Delete(1)), Ack(4));
    s.Expect(Req(4, CMD_FP_MODULE, ::Fp1Count()), Ack(4));
    s.Expect(Req(4, CMD_FP_MODULE, Fp1Delete(0)), Ack(4));
    s.Expect(Req(4, CMD_FP_MODULE, ::Fp1Count()), Fp1Count(4, 5));
    s.Expect(Req(4, CMD_FP_SET_SCANNING, {0}), Ack(4));
    TemplateScope scope{3, 0, 0, false};
    TemplateTransfer t = r.Transfer();
    t.Delete(TemplateModule::Fp1, TemplateNodes(*r.share, scope, true), scope);
    EXPECT_TRUE(s.Done());
    EXPECT_EQ(r.host.MessageIds(), std::vector<int>{IDS_COMM_ERROR});
    EXPECT_EQ(t.TemplateCount(), 5);
    EXPECT_EQ(r.progress.statuses.back(), "Delete Completed !");
}

TEST(TemplateTransfer, ScopeSkipsUnpolledFailingAndOtherTypes)
{
    Rig r;
    r.Reader(1, 5);
    r.Reader(2, 5, false);
    r.Reader(3, 5);
    r.share->failCount[3] = 1;
    r.Reader(4, 8);
    r.Reader(255, 5);
    EXPECT_EQ(TemplateNodes(*r.share, {1, 0, 0, false}, false), (std::vector<std::uint8_t>{1, 3}));
    EXPECT_EQ(TemplateNodes(*r.share, {1, 0, 0, false}, true), (std::vector<std::uint8_t>{1}));
    EXPECT_TRUE(TemplateNodes(*r.share, {2, 0, 0, true}, false).empty());   // the current node, unpolled
}

// The uploads through the editor's handler: the picker, the requests, the file byte for byte.
class UploadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(r.env.DataDir());
        dlg = std::make_unique<CDlgEdit624>(r.link, r.host, *r.share, r.env.DataDir().string(), &r.sleeper);
        dlg->OnInitDialog();
        dlg->SetTemplateServices([this](bool on) { r.link.Switch(on); });
        r.progress.Watch(dlg->Progress());
        dlg->Controls().SetNumber(IDC_624_USER_FROM, 0);
        dlg->Controls().SetNumber(IDC_624_USER_TO, 1);
    }
    // The reader's answers for indexes 0..3 with templates at 0, 1 and 3 (the fixture's records).
    void ExpectReads(TemplateModule m, const std::vector<std::uint8_t>& file)
    {
        ScriptedLink& s = r.link.script;
        const std::size_t size = TemplateRecordSize(m);
        const int fields[] = {9999, 1, 2, 3};
        std::size_t rec = 0;
        for (int field : fields) {
            const bool present = field != 2;
            const auto bytes = present ? RecordAt(file, size, rec++) : std::span<const std::uint8_t>();
            if (m == TemplateModule::Fp1) {
                std::vector<std::uint8_t> q(19, 0);
                q[3] = 1, q[10] = 1, q[11] = present ? 0 : 1, q[18] = 9;
                s.Expect(Req(1, CMD_FP_MODULE, Fp1Query(field == 9999 ? 0 : field)), Reply(1, RSP_DATA, q));
                if (!present) continue;
                for (std::size_t off = 0; off < 1432; off += 200) {
                    const std::size_t len = std::min<std::size_t>(200, 1432 - off);
                    std::vector<std::uint8_t> d{0};
                    d.insert(d.end(), bytes.begin() + 4 + off, bytes.begin() + 4 + off + len);
                    s.Expect(Req(1, CMD_FP_READ_TEMPLATE, off == 0 ? Fp1FirstPieceRead(field) : Fp1PieceRead(off, len)),
                             Reply(1, RSP_DATA, d));
                }
                continue;
            }
            const std::size_t chunk = m == TemplateModule::Fpd ? 212 : 192;
            for (int k = 0; k < 4; ++k) {
                if (!present) {
                    s.Expect(Req(1, CMD_FP_READ_TEMPLATE, ChunkRead(field, k)), Ack(1));
                    break;
                }
                const std::size_t at = m == TemplateModule::Fpd ? 2 + 200 * k : 4 + 192 * k;
                std::vector<std::uint8_t> d{static_cast<std::uint8_t>(k)};
                d.insert(d.end(), bytes.begin() + at, bytes.begin() + at + chunk);
                s.Expect(Req(1, CMD_FP_READ_TEMPLATE, ChunkRead(field, k)), Reply(1, RSP_DATA, d));
            }
        }
    }

    Rig r;
    std::unique_ptr<CDlgEdit624> dlg;
};

TEST_F(UploadTest, ThreeIndexesPerFormatByteForByte)
{
    struct Case {
        int type;
        TemplateModule m;
        const char* fixture;
        const char* filter;
    };
    for (const Case c : {Case{5, TemplateModule::Fpd, "three.fpd", "Fingerprint DB(*.fpd)"},
                         Case{8, TemplateModule::Fp1, "three.FP1", "Fingerprint DB(*.FP1)"},
                         Case{17, TemplateModule::Sif, "three.SIF", "Fingerprint DB(*.SIF)"}}) {
        SCOPED_TRACE(c.fixture);
        r.Reader(1, c.type);
        const auto file = Slurp(Fixture(c.fixture));
        ScriptedLink& s = r.link.script;
        if (c.m == TemplateModule::Sif) {
            s.Expect(Req(1, CMD_FP_MODULE, SifSetMode('0')), SifGood(1));
            s.Expect(Req(1, CMD_FP_SHOW_TEXT, ShowText("Database Upload!", 1500)), Ack(1));
        }
        if (c.m == TemplateModule::Fp1) s.Expect(Req(1, CMD_FP_SET_SCANNING, {1}), Ack(1));
        ExpectReads(c.m, file);
        if (c.m == TemplateModule::Fp1) s.Expect(Req(1, CMD_FP_SET_SCANNING, {0}), Ack(1));
        if (c.m == TemplateModule::Sif) {
            s.Expect(Req(1, CMD_FP_MODULE, SifSetMode('1')), SifGood(1));
            s.Expect(Req(1, CMD_FP_SHOW_TEXT, ShowText("Completed !     ", 50)), Ack(1));
        }
        const auto out = r.env.DataDir() / "up";   // the extension is added
        r.host.nextFileNames.push_back(out.string());
        dlg->OnUploadTemplates();
        EXPECT_TRUE(s.Done());
        const auto written = std::filesystem::path(out.string() + std::string(c.fixture).substr(5));
        EXPECT_EQ(Slurp(written), file);
        struct stat st {};
        ASSERT_EQ(::stat(written.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(dlg->Controls().Text(IDC_624_STATUS), "0003 FP Image !");
        EXPECT_TRUE(r.host.messages.empty());
        EXPECT_FALSE(r.link.flag);
        EXPECT_EQ(r.progress.last, 4);
    }
}

TEST_F(UploadTest, AbortKeepsTheRecordsReadSoFarAndRetriesTheSameIndex)
{
    r.Reader(1, 17);
    const auto file = Slurp(Fixture("three.SIF"));
    ScriptedLink& s = r.link.script;
    s.Expect(Req(1, CMD_FP_MODULE, SifSetMode('0')), SifGood(1));
    s.Expect(Req(1, CMD_FP_SHOW_TEXT, ShowText("Database Upload!", 1500)), Ack(1));
    // Index 0 fails once (RSP_ERROR) and is read on the second attempt; index 1 fails five times.
    s.Expect(Req(1, CMD_FP_READ_TEMPLATE, ChunkRead(0, 0)), Reply(1, RSP_ERROR));
    for (int k = 0; k < 4; ++k) {
        std::vector<std::uint8_t> d{static_cast<std::uint8_t>(k)};
        d.insert(d.end(), file.begin() + 4 + 192 * k, file.begin() + 4 + 192 * (k + 1));
        s.Expect(Req(1, CMD_FP_READ_TEMPLATE, ChunkRead(0, k)), Reply(1, RSP_DATA, d));
    }
    for (int a = 0; a < 5; ++a) s.Expect(Req(1, CMD_FP_READ_TEMPLATE, ChunkRead(1, 0)));
    s.Expect(Req(1, CMD_FP_MODULE, SifSetMode('1')), SifGood(1));
    s.Expect(Req(1, CMD_FP_SHOW_TEXT, ShowText("Completed !     ", 50)), Ack(1));
    const auto out = r.env.DataDir() / "keep.SIF";
    { std::ofstream(out) << "old"; }
    r.host.nextFileNames.push_back(out.string());
    dlg->OnUploadTemplates();
    EXPECT_TRUE(s.Done());
    EXPECT_EQ(Slurp(out), std::vector<std::uint8_t>(file.begin(), file.begin() + 772));
    EXPECT_EQ(r.host.MessageIds(), std::vector<int>{IDS_COMM_ERROR});
    // One blank per attempt, one '.' per chunk asked for.
    EXPECT_EQ(r.progress.statuses.back(), "Index :001:0000.2 . . . . .");
}

TEST_F(UploadTest, ExitPathsLeaveTheFlagCleared)
{
    struct Case {
        const char* name;
        int type;
        std::string file;       // the picker's answer
        std::vector<int> messages;
        bool flagEverSet;
    };
    const std::string missing = (r.env.DataDir() / "no" / "such" / "x.fpd").string();
    const Case cases[] = {
        {"cancelled at the picker", 5, "", {}, false},
        {"file cannot be created", 5, missing, {IDS_TEMPLATE_FILE_ERROR}, false},
        {"type without a module", 4, "unused", {IDS_WRONG_MODEL}, false},
        {"sif cancelled: still the finish step", 17, "", {}, false},
        {"fpd upload aborted", 5, (r.env.DataDir() / "a.fpd").string(), {IDS_COMM_ERROR}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        r.Reader(1, c.type);
        r.host.messages.clear();
        r.host.nextFileNames.clear();
        r.link.switches = 0;
        ScriptedLink& s = r.link.script;
        if (c.type == 17) {
            s.Expect(Req(1, CMD_FP_MODULE, SifSetMode('0')), SifGood(1));
            s.Expect(Req(1, CMD_FP_SHOW_TEXT, ShowText("Database Upload!", 1500)), Ack(1));
            s.Expect(Req(1, CMD_FP_MODULE, SifSetMode('1')), SifGood(1));
            s.Expect(Req(1, CMD_FP_SHOW_TEXT, ShowText("Completed !     ", 50)), Ack(1));
        }
        if (c.flagEverSet)
            for (int a = 0; a < 5; ++a) s.Expect(Req(1, CMD_FP_READ_TEMPLATE, ChunkRead(0, 0)));
        if (c.type != 4) r.host.nextFileNames.push_back(c.file);
        dlg->OnUploadTemplates();
        EXPECT_TRUE(s.Done());
        EXPECT_EQ(r.host.MessageIds(), c.messages);
        EXPECT_FALSE(r.link.flag);
        EXPECT_EQ(r.link.switches > 0, c.flagEverSet);
    }
    // The download of a file that cannot be opened, and a delete: the flag ends cleared.
    r.Reader(1, 5);
    r.host.messages.clear();
    r.host.nextFileNames.push_back(missing);
    dlg->OnDownloadTemplates();
    EXPECT_EQ(r.host.MessageIds(), std::vector<int>{IDS_TEMPLATE_FILE_ERROR});
    r.link.script.Expect(Req(1, CMD_FP_MODULE, FpdPrepare()));
    r.link.script.Expect(Req(1, CMD_FP_MODULE, FpdDelete(0)));
    dlg->OnDeleteTemplates();
    EXPECT_TRUE(r.link.script.Done());
    EXPECT_FALSE(r.link.flag);
}

// A transfer cancelled on the dialog's runner (Escape, closing the dialog) while a request is on
// the line: that request ends, no other of the transfer follows, and the runner sends the
// finish step of the reader in hand once (FP1 scanning back on, SIF mode '1'); readers done
// before it or not reached get nothing.
TEST(TemplateTransfer, CancelSendsTheFinishStepOfTheReaderInHand)
{
    enum class Command { Download, Upload, Delete };
    struct Case {
        const char* name;
        int type;
        Command command;
        const char* fixture;     // the file downloaded
        std::size_t cancelDuring;
        std::function<void(ScriptedLink&, const std::vector<std::uint8_t>& file)> script;
    };
    const auto finishFp1 = [](ScriptedLink& s) { s.Expect(Req(1, CMD_FP_SET_SCANNING, {0}), Ack(1)); };
    const auto finishSif = [](ScriptedLink& s) { s.Expect(Req(1, CMD_FP_MODULE, SifSetMode('1')), SifGood(1)); };
    const Case cases[] = {
        {"fp1 download to two readers, in the first piece", 8, Command::Download, "three.FP1", 4,
         [&](ScriptedLink& s, const std::vector<std::uint8_t>& file) {
             s.Expect(Req(1, CMD_FP_SET_SCANNING, {1}), Ack(1));
             s.Expect(Req(1, CMD_FP_MODULE, Fp1Delete(9999)), Ack(1));
             s.Expect(Req(1, CMD_FP_MODULE, ::Fp1Count()), Fp1Count(1, 0));
             const Fp1TemplateImage img = MakeFp1TemplateImage(
                 std::span<const std::uint8_t, FP1_TEMPLATE_SIZE>(file.data() + 4, FP1_TEMPLATE_SIZE));
             s.Expect(Req(1, CMD_FP_WRITE_TEMPLATE, Fp1PieceWrite(0, std::span(img).first(200))), Ack(1));
             finishFp1(s);   // and nothing to reader 2
         }},
        {"sif download, in the second chunk", 17, Command::Download, "three.SIF", 4,
         [&](ScriptedLink& s, const std::vector<std::uint8_t>& file) {
             s.Expect(Req(1, CMD_FP_MODULE, SifSetMode('0')), SifGood(1));
             s.Expect(Req(1, CMD_FP_SHOW_TEXT, ShowText("Update Database!", 1500)), Ack(1));
             for (int k = 0; k < 2; ++k)
                 s.Expect(Req(1, CMD_FP_WRITE_TEMPLATE, ChunkWrite(9999, k, RecordAt(file, 772, 0).subspan(4 + 192 * k, 192))),
                          Ack(1));
             finishSif(s);
         }},
        {"fpd download, in its prepare step: no finish step", 5, Command::Download, "three.fpd", 1,
         [&](ScriptedLink& s, const std::vector<std::uint8_t>&) { s.Expect(Req(1, CMD_FP_MODULE, FpdPrepareDownload()), Ack(1)); }},
        {"fp1 upload, in the first piece read: no record half read", 8, Command::Upload, nullptr, 3,
         [&](ScriptedLink& s, const std::vector<std::uint8_t>&) {
             s.Expect(Req(1, CMD_FP_SET_SCANNING, {1}), Ack(1));
             std::vector<std::uint8_t> q(19, 0);
             q[3] = 1, q[10] = 1, q[18] = 9;   // a template at index 0
             s.Expect(Req(1, CMD_FP_MODULE, Fp1Query(0)), Reply(1, RSP_DATA, q));
             s.Expect(Req(1, CMD_FP_READ_TEMPLATE, Fp1FirstPieceRead(9999)), Reply(1, RSP_DATA, std::vector<std::uint8_t>(201, 7)));
             finishFp1(s);
         }},
        {"sif upload, before its file is chosen", 17, Command::Upload, nullptr, 2,
         [&](ScriptedLink& s, const std::vector<std::uint8_t>&) {
             s.Expect(Req(1, CMD_FP_MODULE, SifSetMode('0')), SifGood(1));
             s.Expect(Req(1, CMD_FP_SHOW_TEXT, ShowText("Database Upload!", 1500)), Ack(1));
             finishSif(s);   // no chooser, no text after it
         }},
        {"fp1 delete, in the first delete", 8, Command::Delete, nullptr, 2,
         [&](ScriptedLink& s, const std::vector<std::uint8_t>&) {
             s.Expect(Req(1, CMD_FP_SET_SCANNING, {1}), Ack(1));
             s.Expect(Req(1, CMD_FP_MODULE, Fp1Delete(1)), Ack(1));
             finishFp1(s);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r;
        r.Reader(1, c.type);
        r.Reader(2, c.type);
        std::filesystem::create_directories(r.env.DataDir());
        CDlgEdit624 dlg(r.link, r.host, *r.share, r.env.DataDir().string(), &r.sleeper);
        dlg.OnInitDialog();
        dlg.SetTemplateServices([&](bool on) { r.link.Switch(on); });
        r.progress.Watch(dlg.Progress());
        dlg.Controls().SetNumber(IDC_624_USER_FROM, 0);
        dlg.Controls().SetNumber(IDC_624_USER_TO, 1);
        dlg.Controls().SetChecked(IDC_624_SCOPE_SINGLE, false);   // every reader of the type
        toolstest::PumpedQueue ui;
        RequestRunner runner(ui, r.link, r.host);
        dlg.Route(runner.Link(), runner.Host());
        r.link.during = [&] { runner.Cancel(); };
        r.link.duringRequest = c.cancelDuring;
        const auto file = c.fixture ? Slurp(Fixture(c.fixture)) : std::vector<std::uint8_t>();
        c.script(r.link.script, file);
        r.host.nextFileNames.push_back(c.fixture ? Fixture(c.fixture).string() : (r.env.DataDir() / "up").string());
        bool finished = false;
        runner.Start(
            [&] {
                switch (c.command) {
                case Command::Download: dlg.OnDownloadTemplates(); break;
                case Command::Upload: dlg.OnUploadTemplates(); break;
                case Command::Delete: dlg.OnDeleteTemplates(); break;
                }
            },
            0, {nullptr, [&] { finished = true; }});
        ASSERT_TRUE(ui.PumpUntil([&] { return finished; }));
        EXPECT_TRUE(r.link.script.Done()) << r.link.script.Remaining() << " left";
        EXPECT_TRUE(r.host.messages.empty());
        EXPECT_FALSE(r.link.flag);
        const auto uploaded = r.env.DataDir() / "up.FP1";
        if (std::filesystem::exists(uploaded)) {
            EXPECT_EQ(std::filesystem::file_size(uploaded), 0u);
        }
    }
}
