// Engine start and stop: the backing file of the shared block (rebuilt byte for byte with its
// defaults, kept across starts, rebuilt in place), the kernel objects and who may reach them,
// and the refused starts.

#include "platform/FileMapping.h"
#include "platform/NamedEvent.h"
#include "platform/NamedObject.h"
#include "platform/RuntimeDir.h"
#include "server/dialup/GsmTable.h"
#include "server/dialup/GsmWorkbookFile.h"
#include "server/engine/ShareBlockDefaults.h"
#include "tests/engine/CMcuSioTestPeer.h"
#include "tests/engine/EngineRig.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <iterator>
#include <sys/stat.h>
#include <thread>

using enginefakes::EngineRig;
using namespace std::chrono_literals;

namespace {

const char* const OBJECTS[] = {PELOX_SHARE_NAME, PELOX_THREAD_EVENT_NAME, PELOX_SERVER_EVENT_NAME,
                               PELOX_MESSAGE_SEMAPHORE, PELOX_REQUEST_SEMAPHORE};

std::vector<std::uint8_t> ReadFile(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::filesystem::path& p, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The block a first start leaves in the file, from the layout's table: offsets as numbers.
std::vector<std::uint8_t> ExpectedFreshBlock(const std::string& dataPath)
{
    std::vector<std::uint8_t> b(79800, 0);
    Put32(b, 4, 0x100);      // threadEvent: the engine's mirror of its handle
    Put32(b, 8, 0x200);      // userEvent[0]
    Put32(b, 5832, 239);     // dayStart
    std::copy(dataPath.begin(), dataPath.end(), b.begin() + 7924);
    for (std::size_t n = 0; n < 256; ++n) b[8184 + n] = 0xFF;   // failCount
    Put32(b, 8440, 1);       // networkForm
    Put32(b, 8444 + 4, 1);   // pollNode[1]
    Put32(b, 79356, 1572);
    Put32(b, 79360, 5000);   // dutyUsers
    Put32(b, 79364, 2004);
    Put32(b, 79368, 12);
    Put32(b, 79372, 6);
    Put32(b, 79788, 79800);  // layoutCheck
    return b;
}

ino_t Inode(const std::filesystem::path& p)
{
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}

mode_t Mode(const std::filesystem::path& p)
{
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 07777;
}

struct BackingCase {
    const char* name;
    int size;   // -1: no file
    bool markSet;
};

void PrintTo(const BackingCase& c, std::ostream* os)
{
    *os << c.name;
}

class EngineStartBacking : public ::testing::TestWithParam<BackingCase> {};

} // namespace

TEST_P(EngineStartBacking, FileIsRebuiltInPlaceWithItsDefaults)
{
    const BackingCase c = GetParam();
    EngineRig rig;
    rig.profile.WriteInt("Comm", "Poll", 0);
    if (c.size >= 0) {
        std::vector<std::uint8_t> old(static_cast<std::size_t>(c.size), 0x5A);
        if (c.markSet && old.size() >= 79792) Put32(old, 79788, 79800);
        WriteFile(rig.BackingFile(), old);
    }
    const ino_t before = Inode(rig.BackingFile());

    ASSERT_EQ(rig.Start(), 1);
    EXPECT_EQ(ReadFile(rig.BackingFile()), ExpectedFreshBlock(rig.env.DataDir().string() + "/"));
    if (c.size >= 0) {
        EXPECT_EQ(Inode(rig.BackingFile()), before) << "rebuilt in place, not replaced";
    }
    EXPECT_EQ(rig.profile.GetInt("Comm", "Poll", -1), 1);
    EXPECT_TRUE(rig.sio->PollOn());
    EXPECT_EQ(rig.sio->NetworkFormCopy(), 1);
    EXPECT_EQ(rig.errorLog->rows, std::vector<std::string>{"537Server Startup"});
}

INSTANTIATE_TEST_SUITE_P(Cases, EngineStartBacking,
                         ::testing::Values(BackingCase{"missing", -1, false}, BackingCase{"empty", 0, false},
                                           BackingCase{"short", 1000, false},
                                           BackingCase{"longer_with_mark", 80000, true},
                                           BackingCase{"right_size_without_mark", 79800, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EngineStart, SecondStartKeepsThePlanAndResetsTheSession)
{
    EngineRig rig;
    ASSERT_EQ(rig.Start(), 1);
    ShareBlock& b = rig.Share();
    b.networkForm = 0;
    b.pollNode[7] = 1;
    b.subNode[7][3] = 12;
    b.failCount[7] = 2;
    b.dutyUsers = 20000;
    b.ringReader[4] = 9;
    b.ringWrite = 6;
    b.SetRingSlotState(5, RING_VALID);
    b.SetMailboxState(3, MAILBOX_DONE);
    b.userInfo[3][0] = 'x';
    b.userInfo[3][1] = 'y';
    b.userEvent[5] = 1234;
    rig.profile.WriteInt("Comm", "Poll", 0);
    rig.sio.reset();

    rig.Build();
    ASSERT_EQ(rig.Start(), 1);
    ShareBlock& a = rig.Share();
    EXPECT_EQ(a.networkForm, 0);
    EXPECT_EQ(rig.sio->NetworkFormCopy(), 0);
    EXPECT_EQ(a.pollNode[7], 1);
    EXPECT_EQ(a.subNode[7][3], 12);
    EXPECT_EQ(a.failCount[7], 2);
    EXPECT_EQ(a.dutyUsers, 20000);
    EXPECT_EQ(a.ringReader[4], 0);
    EXPECT_EQ(a.ringWrite, 0);
    EXPECT_EQ(a.RingSlotState(5), RING_END);
    EXPECT_EQ(a.MailboxState(3), MAILBOX_IDLE);
    EXPECT_EQ(a.userInfo[3][0], 0);
    EXPECT_EQ(a.userInfo[3][1], 'y');
    EXPECT_EQ(a.userEvent[5], 0);
    EXPECT_EQ(rig.profile.GetInt("Comm", "Poll", -1), 0) << "no rebuild, no rewrite";
    EXPECT_FALSE(rig.sio->PollOn());
}

TEST(EngineStart, AttachedClientSeesTheRebuild)
{
    EngineRig rig;
    ASSERT_EQ(rig.Start(), 1);
    auto client = platform::FileMapping::Open(PELOX_SHARE_NAME, SHARE_BLOCK_SIZE);
    ASSERT_TRUE(client);
    auto* seen = reinterpret_cast<ShareBlock*>(client->Data());
    rig.sio.reset();

    seen->layoutCheck = 0;   // a damaged block
    seen->pollNode[9] = 1;
    rig.Build();
    ASSERT_EQ(rig.Start(), 1);
    EXPECT_EQ(seen->layoutCheck, 79800);
    EXPECT_EQ(seen->pollNode[9], 0);
    EXPECT_EQ(seen->pollNode[1], 1);
}

// A client that attaches the moment it can (the block mapped, "McuThreadEvent" waited on)
// finds the start's reset done: a request it writes then is not wiped by it. The block in the
// file has a request of an earlier run pending in mailbox 3, which the reset clears.
TEST(EngineStart, ClientThatAttachesAtOnceFindsTheBlockReset)
{
    int caughtBeforeReset = 0;
    for (int round = 0; round < 20; ++round) {
        EngineRig rig;
        auto old = std::make_unique<ShareBlock>();
        RebuildShareBlock(*old);
        old->SetMailboxState(3, MAILBOX_REQUEST);
        WriteFile(rig.BackingFile(), std::vector<std::uint8_t>(reinterpret_cast<std::uint8_t*>(old.get()),
                                                                reinterpret_cast<std::uint8_t*>(old.get()) + 79800));
        std::atomic<bool> go{false};
        std::atomic<int> seen{-1};
        std::thread client([&] {
            const auto deadline = std::chrono::steady_clock::now() + 10s;
            while (!go.load() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
            while (std::chrono::steady_clock::now() < deadline) {
                if (!platform::NamedEvent::Open(PELOX_THREAD_EVENT_NAME)) continue;
                auto view = platform::FileMapping::Open(PELOX_SHARE_NAME, SHARE_BLOCK_SIZE);
                if (!view) continue;
                seen = reinterpret_cast<ShareBlock*>(view->Data())->MailboxState(3);
                return;
            }
        });
        rig.Build();
        go = true;
        EXPECT_EQ(rig.Start(), 1);
        client.join();
        EXPECT_NE(seen.load(), -1);
        if (seen.load() == MAILBOX_REQUEST) ++caughtBeforeReset;
    }
    EXPECT_EQ(caughtBeforeReset, 0) << "of 20 starts";
}

TEST(EngineStart, EverythingIsTheOwnersOnly)
{
    EngineRig rig;
    WriteFile(rig.BackingFile(), std::vector<std::uint8_t>(79800, 0));
    ::chmod(rig.BackingFile().c_str(), 0666);
    ASSERT_EQ(rig.Start(), 1);

    EXPECT_EQ(Mode(rig.BackingFile()), 0600u);
    const auto runtime = platform::RuntimeDir();
    EXPECT_EQ(Mode(runtime), 0700u);
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(runtime)) {
        EXPECT_EQ(Mode(entry.path()) & 077, 0u) << entry.path();
        ++files;
    }
    EXPECT_GE(files, 5);
    for (const char* name : OBJECTS) EXPECT_TRUE(platform::NamedObjectExists(name)) << name;
}

TEST(EngineStart, RefusedStartsLeaveNothingOpen)
{
    struct Case {
        const char* name;
        std::function<void(EngineRig&)> arrange;
    };
    const Case cases[] = {
        {"data folder of 260 characters",
         [](EngineRig& r) {
             std::string folder = r.env.DataDir().string() + "/";
             folder += std::string(260 - folder.size(), 'd');
             r.profile.WriteString("Files", "Path", folder);
         }},
        {"no shared-memory file", [](EngineRig& r) { r.profile.WriteString("Files", "UserMap", ""); }},
        {"data folder missing",
         [](EngineRig& r) { r.profile.WriteString("Files", "Path", (r.env.DataDir() / "gone").string()); }},
        {"no port object", [](EngineRig& r) { r.gsm->startResult = 0; }},
    };
    for (const Case& c : cases) {
        EngineRig rig;
        c.arrange(rig);
        EXPECT_EQ(rig.Start(), 0) << c.name;
        EXPECT_EQ(rig.sio->Share(), nullptr) << c.name;
        for (const char* name : OBJECTS) EXPECT_FALSE(platform::NamedObjectExists(name)) << c.name << ": " << name;
    }

    // The longest folder that fits still starts.
    EngineRig rig;
    std::string folder = rig.env.DataDir().string() + "/";
    const std::string sub(259 - folder.size() - 1, 'd');
    std::filesystem::create_directory(folder + sub);
    rig.profile.WriteString("Files", "Path", folder + sub + "/");
    EXPECT_EQ(rig.Start(), 1);
}

// A GSM row whose Dial is refused leaves its node a serial node; the start says so once, in
// the error workbook, after its start-up row.
TEST(EngineStart, ARefusedGsmRowIsNamedInTheErrorLog)
{
    EngineRig rig;
    rig.gsm = nullptr;   // the engine's own GSM road, reading GSMTable.xls from the data folder
    auto row = [](double node, double port, const char* dial) {
        GsmRow r;
        r["Node"] = GsmCell::Number(node);
        r["ComPort"] = GsmCell::Number(port);
        r["Dial"] = GsmCell::Text(dial);
        return r;
    };
    GsmWorkbookFile book;
    ASSERT_TRUE(book.Create(rig.env.DataDir() / GSM_TABLE_FILE, GSM_TABLE_SHEET, GsmTableColumns(),
                            {row(5, 3, "ATD0912345678"), row(7, 2, "ATD0912;+CMGD=1,4"), row(8, 0, "ATD;"),
                             row(9, 3, "")}));
    ASSERT_EQ(rig.Start(), 1);
    EXPECT_EQ(rig.errorLog->rows,
              (std::vector<std::string>{"537Server Startup",
                                        "GSMTable row 3, node 7: Dial refused (a character no dial string holds); "
                                        "the node is no GSM node"}));
}

TEST(EngineStart, SecondEngineIsRefusedAndTheFirstGoesOn)
{
    EngineRig rig;
    ASSERT_EQ(rig.Start(), 1);
    CMcuSio::Parts parts;
    parts.opener = std::make_shared<enginefakes::ScriptedOpener>(rig.road);
    parts.sleeper = rig.sleeper;
    CMcuSio second(rig.profile, parts);
    EXPECT_EQ(second.Start(), 0);
    EXPECT_EQ(second.Share(), nullptr);
    EXPECT_TRUE(platform::NamedObjectExists(PELOX_THREAD_EVENT_NAME));

    // A second engine on another backing file touches neither that file nor the name that
    // clients map: they still reach the first engine's block.
    rig.profile.WriteString("Files", "UserMap", "Other.map");
    CMcuSio third(rig.profile, parts);
    EXPECT_EQ(third.Start(), 0);
    rig.profile.WriteString("Files", "UserMap", enginefakes::BACKING_FILE);
    EXPECT_FALSE(std::filesystem::exists(rig.env.DataDir() / "Other.map"));
    rig.Share().pollNode[77] = 1;
    auto client = platform::FileMapping::Open(PELOX_SHARE_NAME, SHARE_BLOCK_SIZE);
    ASSERT_TRUE(client);
    EXPECT_EQ(reinterpret_cast<ShareBlock*>(client->Data())->pollNode[77], 1) << "the first engine's block";

    rig.road->Standing(1, "01 01");
    ASSERT_EQ(rig.sio->RunLinkThread(), 1);
    std::array<std::uint8_t, REQUEST_BUFFER_SIZE> req{0, 1, 0x25}, rep{};
    EXPECT_EQ(rig.sio->Transact(2, req, rep), 1);
    EXPECT_EQ(rig.sio->Stop(), 1);
}

TEST(EngineStop, EndsTheThreadAndReleasesEverything)
{
    EngineRig rig;
    ASSERT_EQ(rig.Start(), 1);
    EXPECT_EQ(rig.sio->Stop(), 1) << "no thread yet: nothing happens";
    EXPECT_NE(rig.sio->Share(), nullptr);

    ASSERT_EQ(rig.sio->RunLinkThread(), 1);
    EXPECT_EQ(rig.sio->RunLinkThread(), 0);
    ASSERT_TRUE(testsupport::WaitFor([&] { return rig.sleeper->Count(3000ms) == 1; }, 10s));
    EXPECT_NE(rig.Share().threadId, 0u);

    // The pause is acknowledged by the running thread, not guessed.
    EXPECT_TRUE(rig.sio->PauseLinkThread(10s));
    rig.sio->ResumeLinkThread();

    EXPECT_EQ(rig.sio->Stop(), 1);
    EXPECT_FALSE(CMcuSioTestPeer::ThreadRunning(*rig.sio));
    EXPECT_EQ(rig.sio->Share(), nullptr);
    for (const char* name : OBJECTS) EXPECT_FALSE(platform::NamedObjectExists(name)) << name;
    EXPECT_EQ(rig.errorLog->rows, (std::vector<std::string>{"537Server Startup", "537Server Exit"}));
    EXPECT_TRUE(rig.notifier->Messages().empty());

    // Started again on the same object.
    ASSERT_EQ(rig.Start(), 1);
    ASSERT_EQ(rig.sio->RunLinkThread(), 1);
    EXPECT_EQ(rig.sio->Stop(), 1);
}

// A request waiting for its answer (the link thread is paused, so it is not answered) ends at
// once when Stop begins and lets the semaphore go, so Stop takes it with no message; a
// semaphore another handle holds through the stop costs the message after 5 s and Stop goes on.
TEST(EngineStop, WaitingRequestEndsAtOnceAndABusySemaphoreCostsTheMessage)
{
    for (const bool heldElsewhere : {false, true}) {
        SCOPED_TRACE(heldElsewhere ? "held by another handle" : "held by a waiting request");
        EngineRig rig;
        rig.road->Standing(1, "01 01");
        ASSERT_EQ(rig.Start(), 1);
        ASSERT_EQ(rig.sio->RunLinkThread(), 1);
        ASSERT_TRUE(testsupport::WaitFor([&] { return rig.sleeper->Count(3000ms) == 1; }, 10s));
        ASSERT_TRUE(rig.sio->PauseLinkThread(10s));

        std::atomic<int> result{-1};
        std::thread request;
        std::unique_ptr<platform::NamedSemaphore> other;
        if (heldElsewhere) {
            other = platform::NamedSemaphore::Open(PELOX_REQUEST_SEMAPHORE);
            ASSERT_TRUE(other && other->TryWait());
            rig.semaphores.cap = 0ms;
        } else {
            request = std::thread([&] {
                std::array<std::uint8_t, REQUEST_BUFFER_SIZE> req{0, 1, 0x25}, rep{};
                result = rig.sio->Transact(2, req, rep);
            });
            ASSERT_TRUE(testsupport::WaitFor([&] { return rig.Share().MailboxState(0) == MAILBOX_REQUEST; }, 10s));
        }

        EXPECT_EQ(rig.sio->Stop(), 1);
        if (request.joinable()) request.join();
        if (other) other.reset();   // its hold and its handle go
        EXPECT_EQ(result.load(), heldElsewhere ? -1 : 0);
        EXPECT_EQ(rig.semaphores.Bounds().back(), 5000ms) << "Stop's wait";
        EXPECT_EQ(rig.notifier->Messages(),
                  heldElsewhere ? std::vector<std::string>{"Close SIO thread Error"} : std::vector<std::string>{});
        EXPECT_FALSE(rig.notifier->cursorOn.load());
        for (const char* name : OBJECTS) EXPECT_FALSE(platform::NamedObjectExists(name)) << name;
    }
}

// Stop asked while the link thread is inside one of its long loops: the loop ends after the
// exchange under way, so a stop costs at most one exchange, not one per node, reader or attempt.
// The road's n-th exchange waits until the stop is asked; no exchange may follow it.
TEST(EngineStop, LongLoopsEndBetweenExchanges)
{
    struct Case {
        const char* name;
        std::function<void(EngineRig&)> setUp;
        bool overTcp;   // the loop's exchanges go over the TCP/IP road
        int at;         // the exchange during which the stop is asked
    };
    const Case cases[] = {
        {"readers behind a 318E",
         [](EngineRig& r) {
             r.Share().networkForm = 0;
             r.PollOnly({2});
             r.Share().readerType[2] = 1;
             for (int k = 0; k < 254; ++k) r.Share().subNode[2][k] = static_cast<std::uint8_t>(k + 1);
         },
         false, 5},
        {"clocks of 64 network controllers",
         [](EngineRig& r) {
             r.Share().networkForm = 0;
             for (int n = 0; n < 64; ++n) r.Share().pollNode[n] = 1;
             r.sio->ClockState().clockCheck = true;
         },
         false, 4},   // the start of the second controller's scan: a stopped scan is restarted
        {"mailbox attempts",
         [](EngineRig& r) {
             r.sio->SetPollOn(false);
             r.Request(0, "07 25");
         },
         false, 1},
        {"TCP/IP broadcast",
         [](EngineRig& r) {
             r.sio->SetPollOn(false);
             for (int n = 0; n < 255; ++n) {
                 r.Share().tcpNode[n] = 1;
                 r.Share().pollNode[n] = 1;
             }
             r.Request(0, "FF 25");
         },
         true, 5},
    };
    for (const Case& c : cases) {
        EngineRig rig;
        ASSERT_EQ(rig.Start(), 1) << c.name;
        c.setUp(rig);
        std::atomic<int> exchanges{0};
        auto hook = [&] {
            if (++exchanges == c.at) testsupport::WaitFor([&] { return rig.sio->StopRequested(); }, 10s);
        };
        if (c.overTcp) rig.tcp->onTransact = hook;
        else rig.road->onFrame = [&](const std::vector<std::uint8_t>&) { hook(); };
        ASSERT_EQ(rig.sio->RunLinkThread(), 1);
        EXPECT_TRUE(testsupport::WaitFor([&] { return exchanges.load() >= c.at; }, 10s)) << c.name;
        EXPECT_EQ(rig.sio->Stop(), 1);
        EXPECT_EQ(exchanges.load(), c.at) << c.name;
        EXPECT_EQ(rig.road->FrameCount(), c.overTcp ? 0u : static_cast<std::size_t>(c.at)) << c.name;
    }
}

// A mailbox request cut short by a stop is answered, with length 0.
TEST(EngineStop, RequestCutShortIsAnsweredWithLength0)
{
    EngineRig rig;
    ASSERT_EQ(rig.Start(), 1);
    rig.sio->SetPollOn(false);
    rig.Request(0, "07 25");
    std::atomic<bool> sent{false};
    rig.road->onFrame = [&](const std::vector<std::uint8_t>&) {
        sent = true;
        testsupport::WaitFor([&] { return rig.sio->StopRequested(); }, 10s);
    };
    ASSERT_EQ(rig.sio->RunLinkThread(), 1);
    ASSERT_TRUE(testsupport::WaitFor([&] { return sent.load(); }, 10s));
    EXPECT_EQ(rig.sio->Stop(), 1);
    const auto block = ReadFile(rig.BackingFile());   // the mapping is gone, its file stays
    EXPECT_EQ(block[708], MAILBOX_DONE);
    EXPECT_EQ(block[709], 0);
    EXPECT_EQ(rig.road->FrameCount(), 1u);
}
