// The alarm-panel gateway: record collection, decoding, the event table, the weekday, the
// 100-byte record, the state files and the queue that waits for "McuMsgServer".

#include "monitor/QrvAssembler.h"
#include "monitor/QrvEventTable.h"
#include "monitor/QrvGateway.h"
#include "monitor/QrvRecord.h"
#include "monitor/QrvStateFile.h"
#include "platform/NamedSemaphore.h"
#include "records/MessageFile.h"
#include "sim/SimAlarmPanel.h"
#include "tests/support/FakeClock.h"
#include "tests/support/Hex.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Drives a printed 64-character panel record stage by stage to its 100-byte form on disk, giving
// every stage text made by the simulated panel instead of hand-built structures. The assembler
// cuts records out of byte batches, the decoder turns one into a CqrvMsg, and the gateway queues
// such messages, updates the state file of the one at the head and then appends it to the day's
// message file under the named semaphore. That order matters in the later tests: a failure at one
// step must leave the steps before it done once and the record still queued. Reader helpers near
// the top turn the written files back into numbers, and a helper process or a second handle plays
// the other holder of the semaphore.
extern char** environ;

using namespace std::chrono_literals;
using testsupport::FromHex;
using testsupport::ToHex;
namespace fs = std::filesystem;

namespace {

// A file that is missing or cannot be opened reads as an empty vector, so callers that index into
// the result check its size first.
std::vector<std::uint8_t> ReadFile(const fs::path& p)
{
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& p, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Joins the first four bytes low byte first: 00 02 00 00 gives 0x200, which is bit 9. A missing or
// short file gives 0xDEADBEEF, a value no test expects, so it cannot pass for an empty word. The
// cast on the last byte keeps bit 31 from being shifted into the sign of an int.
std::uint32_t StateWord(const fs::path& p)
{
    const auto b = ReadFile(p);
    if (b.size() < 4) return 0xDEADBEEF;
    return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

// The number lies in two halves, the high one at offsets 17-18 and the low one at 21-22, each high
// byte first. For 1234 the low half is 04 D2, so 4 * 256 + 210. A tail shorter than 100 bytes is
// not counted, so tests that care about torn files check the size as well.
std::vector<int> RecordNumbers(const fs::path& p)
{
    const auto bytes = ReadFile(p);
    std::vector<int> numbers;
    for (std::size_t at = 0; at + 100 <= bytes.size(); at += 100)
        numbers.push_back((bytes[at + 17] << 24) | (bytes[at + 18] << 16) | (bytes[at + 21] << 8) | bytes[at + 22]);
    return numbers;
}

// The number goes in without leading zeros; the panel text pads it with blanks to seven
// characters, and decoding stops at the first of them.
SimQrvRecord Rec(int number, std::string event = "ZONE1 ALARM")
{
    SimQrvRecord r;
    r.number = std::to_string(number);
    r.eventText = std::move(event);
    return r;
}

// Decodes one record text; the code of the check.
QrvDecode Decode(const std::string& text, CqrvMsg& m)
{
    // Only a pointer is passed, without a length, so the text has to be a whole 64-character
    // record.
    return DecodeQrvRecord(reinterpret_cast<const std::uint8_t*>(text.data()), m);
}

// ---- the simulated panel's record ----

TEST(QrvPanel, RecordAsThePanelPrintsIt)
{
    const std::string rec = SimAlarmPanel::MakeRecord({});
    ASSERT_EQ(rec.size(), QRV_RECORD_SIZE);
    // The first line takes 23 characters with its CR LF, the second 29 without it, and six CR LF
    // pairs add 12, which makes 64. The offsets used below follow from this: node at 29, number at
    // 32-38, event text at 40-51.
    EXPECT_EQ(rec, std::string("* 2024/05/17 08:30:15\r\n"
                               "Node: 1  0001234 ZONE1 ALARM \r\n\r\n\r\n\r\n\r\n\r\n"));
    SimQrvRecord r;
    r.number = "12";
    r.eventText = "FIRE";
    r.node = 7;
    // Offset 23 is where the second line starts. A short number is padded to seven characters and
    // a short event to twelve, so the fields behind them do not move.
    EXPECT_EQ(SimAlarmPanel::MakeRecord(r).substr(23, 29), "Node: 7  12      FIRE        ");
}

// ---- collection ----

TEST(QrvAssembly, CutsRecordsOutOfBatches)
{
    const std::string a = SimAlarmPanel::MakeRecord(Rec(1));
    const std::string b = SimAlarmPanel::MakeRecord(Rec(2));
    std::string starInside = SimAlarmPanel::MakeRecord(Rec(3, "*ONE1 ALARM"));
    std::string badEnds = a;
    // Offset 21 is the CR that ends the first line.
    badEnds[21] = ' ';
    const struct {
        const char* name;
        std::vector<std::string> batches;
        std::vector<int> numbers;
        // Characters still held after the last batch: 0 while a star is being looked for, 20 when
        // 20 characters of the second record have come.
        int lengthAfter;
    } cases[] = {
        {"two records in one batch", {a + b}, {1, 2}, 0},
        {"one record over three batches", {a.substr(0, 1), a.substr(1, 40), a.substr(41)}, {1}, 0},
        {"garbage before the star", {"\r\n#$%xyz" + a}, {1}, 0},
        {"a star inside a record is a character", {starInside + b}, {3, 2}, 0},
        {"bad CR LF dropped, then the next record", {badEnds + "junk" + b}, {2}, 0},
        {"a partial record stays partial", {a + b.substr(0, 20)}, {1}, 20},
        {"nothing but noise", {"no records here"}, {}, 0},
    };
    for (const auto& c : cases) {
        // Each case gets a new assembler, which then lives through all batches of that case; a
        // record split over batches depends on that kept state.
        QrvAssembler asm_;
        std::vector<CqrvMsg> out;
        for (const std::string& batch : c.batches)
            asm_.AssembleQrvText(reinterpret_cast<const std::uint8_t*>(batch.data()), batch.size(), out);
        std::vector<int> numbers;
        for (const CqrvMsg& m : out) numbers.push_back(m.number);
        EXPECT_EQ(numbers, c.numbers) << c.name;
        EXPECT_EQ(asm_.Length(), c.lengthAfter) << c.name;
    }
}

TEST(QrvAssembly, BadLineEndsAreCountedAndResyncAtTheNextStar)
{
    std::string bad = SimAlarmPanel::MakeRecord(Rec(1));
    // The fault is in the last of the 64 characters and the good record follows at once, so giving
    // up the bad one must not swallow the star right behind it.
    bad[63] = 'X';   // the last LF
    const std::string good = SimAlarmPanel::MakeRecord(Rec(2));
    QrvAssembler asm_;
    std::vector<CqrvMsg> out;
    const std::string all = bad + good;
    EXPECT_EQ(asm_.AssembleQrvText(reinterpret_cast<const std::uint8_t*>(all.data()), all.size(), out), 1);
    EXPECT_EQ(asm_.Stats().badLineEnds, 1u);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].number, 2);
}

TEST(QrvAssembly, IdleDropForgetsThePartialRecord)
{
    const std::string a = SimAlarmPanel::MakeRecord(Rec(1));
    const std::string b = SimAlarmPanel::MakeRecord(Rec(2));
    QrvAssembler asm_;
    std::vector<CqrvMsg> out;
    // 30 characters reach up to the node digit at offset 29. Without the drop, the 34 characters
    // sent next would complete record 1, and two records would come out instead of one.
    asm_.AssembleQrvText(reinterpret_cast<const std::uint8_t*>(a.data()), 30, out);
    asm_.DropPartial();
    EXPECT_EQ(asm_.Length(), 0);
    EXPECT_EQ(asm_.Stats().droppedPartial, 1u);
    // The rest of the interrupted record is skipped up to the next '*'.
    const std::string rest = a.substr(30) + b;
    asm_.AssembleQrvText(reinterpret_cast<const std::uint8_t*>(rest.data()), rest.size(), out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].number, 2);
}

// ---- decoding ----

TEST(QrvDecoding, EventTable)
{
    // A recovery has the code of its alarm plus 0x80: PANIC is 12 and 0x8C, GAS is 14 and 0x8E,
    // and ZONE3 recovers with 0x92, which is 0x80 + 18. The codes without 0x80 are bit numbers in
    // the state word, so 31 is the highest that fits.
    const struct {
        const char* text;   // 12 characters
        std::uint16_t code;
    } cases[] = {
        {"ZONE3RECOVER", 0x92}, {"ZONE1  ALARM", 16}, {"ZONE1 ALARM ", 16}, {"PANIC  ALARM", 12},
        {"PANIC       ", 12},   {"PANICRECOVER", 0x8C}, {"GAS  RECOVER", 0x8E}, {"GAS    ALARM", 14},
        {"ARMED       ", 10},   {"DISARM      ", 11}, {"ALARM ZONE 9", 9},  {"EXT_ZONE8   ", 31},
        {"DI/O Off    ", 1},    {"DI/O On     ", 0},  {"Tamper      ", 9},  {"PANIC ALARM ", 9},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LookUpQrvEvent(reinterpret_cast<const std::uint8_t*>(c.text)), c.code) << c.text;
    // "PANIC ALARM " (one blank) is not "PANIC" followed by seven blanks: only "ALARM"-like
    // prefixes could match it, and none does, so it counts as code 9.
}

// Digits are taken up to the first other character: "12-4567" gives 12 and seven blanks give 0.
// Unlike the date, time and node fields, a number with other characters in it does not make the
// record bad.
TEST(QrvDecoding, Number)
{
    const struct {
        const char* chars;   // offsets 32-38
        int number;
    } cases[] = {{"0001234", 1234}, {"12     ", 12}, {"9999999", 9999999}, {"       ", 0}, {"12-4567", 12}};
    for (const auto& c : cases) {
        SimQrvRecord r = Rec(0);
        r.number = c.chars;
        CqrvMsg m;
        ASSERT_EQ(Decode(SimAlarmPanel::MakeRecord(r), m), QrvDecode::Good) << c.chars;
        EXPECT_EQ(m.number, c.number) << c.chars;
    }
}

// Weekdays count from 1 for Sunday to 7 for Saturday, so Friday 17 May 2024 is 6. A month outside
// 1-12 becomes January and keeps its day; a day the month does not have becomes the 1st, not the
// last day of the month.
TEST(QrvDecoding, WeekdayAndDateCorrection)
{
    const struct {
        int year, month, day;
        int month2, day2, weekday;
    } cases[] = {
        {2007, 2, 29, 2, 1, 5},   // not a leap year: 1 February 2007, a Thursday
        {2000, 2, 29, 2, 29, 3},  // divisible by 400: a Tuesday
        {1900, 2, 29, 2, 1, 5},   // divisible by 100 only: 1 February 1900, a Thursday
        {2024, 2, 29, 2, 29, 5},
        {2024, 13, 5, 1, 5, 6},   // month 13 becomes January
        {2024, 0, 5, 1, 5, 6},
        {2024, 4, 31, 4, 1, 2},   // 31 April becomes 1 April, a Monday
        {2024, 5, 0, 5, 1, 4},
        {2024, 5, 32, 5, 1, 4},
        {2024, 5, 17, 5, 17, 6},
    };
    for (const auto& c : cases) {
        // Month and day are passed as copies because the function writes the corrected values back
        // into them.
        int month = c.month, day = c.day;
        EXPECT_EQ(ComputeWeekDay(c.year, month, day), c.weekday) << c.year << "-" << c.month << "-" << c.day;
        EXPECT_EQ(month, c.month2);
        EXPECT_EQ(day, c.day2);
    }
}

TEST(QrvDecoding, FieldsThatAreNotDigitsAreRejected)
{
    const std::string good = SimAlarmPanel::MakeRecord(Rec(1));
    // Year digits at 4-5, then month, day, hour, minute and second in pairs, and the node at 29.
    // One character is changed at a time, so each rejection belongs to one offset. '/' is the
    // character just below '0', and '\xFF' is negative where char is signed, so a range check that
    // is off by one or mixes up signs would show here.
    for (std::size_t at : {4u, 5u, 7u, 8u, 10u, 11u, 13u, 14u, 16u, 17u, 19u, 20u, 29u}) {
        for (char c : {'/', '.', 'A', '\xFF', ' '}) {
            std::string bad = good;
            bad[at] = c;
            CqrvMsg m;
            EXPECT_EQ(Decode(bad, m), QrvDecode::BadField) << "offset " << at << " char " << int(c);
        }
    }
    CqrvMsg m;
    // The unchanged record still decodes, so the rejections above come from the changed character
    // alone.
    EXPECT_EQ(Decode(good, m), QrvDecode::Good);
}

TEST(QrvDecoding, GoldenRecord)
{
    SimQrvRecord r = Rec(0, "ZONE3RECOVER");
    r.number = "0001234";
    CqrvMsg m;
    ASSERT_EQ(Decode(SimAlarmPanel::MakeRecord(r), m), QrvDecode::Good);
    // The panel's own time goes to bytes 3-9 and the PC time given here to bytes 81-87, both as
    // second, minute, hour, weekday, day, month and two-digit year. The values are plain binary:
    // day 17 is 11 and year 24 is 18 in the hex text.
    const MessageRecord rec = BuildQrvMessageRecord(m, {2024, 5, 17, 9, 0, 0, 0, 6});
    const std::string golden =
        "00 FB 01 0F 1E 08 06 11 05 18 92 00 00 00 00 00 00 00 00 00 "   // 0-19
        "00 04 D2 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "   // 20-39
        "5A 4F 4E 45 33 52 45 43 4F 56 45 52 00 00 00 00 00 00 00 00 "   // 40-59 "ZONE3RECOVER"
        "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "   // 60-79
        "00 00 00 09 06 11 05 18 00 00 00 00 00 00 00 00 01 64 01 00";   // 80-99
    EXPECT_EQ(ToHex(rec.bytes.data(), rec.bytes.size()), golden);

    // Number 12345678 would not fit seven characters; 9999999 shows both halves.
    m.number = 9999999;   // 0x0098967F
    // The high half 00 98 lands at offsets 17-18 and the low half 96 7F at 21-22; the two bytes
    // between them stay zero.
    const MessageRecord big = BuildQrvMessageRecord(m, {2024, 5, 17, 9, 0, 0, 0, 6});
    EXPECT_EQ(ToHex(big.bytes.data() + 17, 6), "00 98 00 00 96 7F");
    // A PC time that is no calendar time.
    const MessageRecord noClock = BuildQrvMessageRecord(m, {2024, 13, 17, 9, 0, 0, 0, 6});
    // One field out of range, here month 13, turns all seven bytes of the PC time into FF, not
    // just the month.
    EXPECT_EQ(ToHex(noClock.bytes.data() + 81, 7), "FF FF FF FF FF FF FF");
}

TEST(QrvDecoding, EventTextStopsAtItsFirstZeroByte)
{
    std::string text = SimAlarmPanel::MakeRecord(Rec(5, "FIRE"));
    // FIRE fills offsets 40-43 and this zero ends it. The Z behind it must not reach the record:
    // copying all twelve characters would leave 5A at byte 45.
    text[44] = '\0';
    text[45] = 'Z';
    CqrvMsg m;
    ASSERT_EQ(Decode(text, m), QrvDecode::Good);
    const MessageRecord rec = BuildQrvMessageRecord(m, {});
    EXPECT_EQ(ToHex(rec.bytes.data() + 40, 13), "46 49 52 45 00 00 00 00 00 00 00 00 00");
}

// ---- state files ----

TEST(QrvState, NameAndWord)
{
    testsupport::TestEnv env;
    const std::string folder = env.DataDir().string();
    // The name is the node in two digits, an S, the number in seven digits and the extension, so
    // leading zeros keep names of equal length.
    const fs::path p = QrvStateFilePath(folder, 1, 1234);
    EXPECT_EQ(p.filename(), "01S0001234.qrv");
    EXPECT_EQ(QrvStateFilePath(folder + "/", 9, 9999999).filename(), "09S9999999.qrv");

    // With no file yet the word starts at zero; bit 9 is 0x200, stored low byte first as 00 02 00
    // 00.
    ASSERT_TRUE(UpdateQrvStateFile(p, 9));   // created, bit 9
    EXPECT_EQ(ToHex(ReadFile(p)), "00 02 00 00");
    ASSERT_TRUE(UpdateQrvStateFile(p, 18));
    ASSERT_TRUE(UpdateQrvStateFile(p, 31));
    EXPECT_EQ(StateWord(p), (1u << 9) | (1u << 18) | (1u << 31));
    // 0x92 is 0x80 + 18: the high bit says clear, the rest says which bit.
    ASSERT_TRUE(UpdateQrvStateFile(p, 0x92));   // ZONE3RECOVER clears bit 18 and keeps the rest
    EXPECT_EQ(StateWord(p), (1u << 9) | (1u << 31));

    // ARM and DISARM clear each other.
    EXPECT_EQ(ApplyQrvEvent(1u << 11, 10), 1u << 10);
    EXPECT_EQ(ApplyQrvEvent(1u << 10, 11), 1u << 11);
}

TEST(QrvState, ShortFileCountsItsMissingBytesAsZero)
{
    testsupport::TestEnv env;
    const fs::path p = QrvStateFilePath(env.DataDir().string(), 2, 7);
    // Filled up with zeros the word is 0x00004081; bit 16 makes it 0x00014081, so the file grows
    // from two bytes to four.
    WriteFile(p, {0x81, 0x40});   // bits 0, 7, 14
    ASSERT_TRUE(UpdateQrvStateFile(p, 16));
    EXPECT_EQ(ToHex(ReadFile(p)), "81 40 01 00");
    // A longer file keeps what follows the word.
    WriteFile(p, {0, 0, 0, 0, 0xAB});
    // The word has to be rewritten in place; truncating the file on opening would lose the fifth
    // byte.
    ASSERT_TRUE(UpdateQrvStateFile(p, 1));
    EXPECT_EQ(ToHex(ReadFile(p)), "02 00 00 00 AB");
}

// ---- the queue and the writer ----

// 537Server in another process, holding "McuMsgServer" until told to let go.
class ServerProcess {
public:
    // Starts the holder program with its standard input and output on two pipes. When the pipes or
    // the start fail nothing is thrown: Line() then returns no greeting, and the test's comparison
    // with "held" fails.
    ServerProcess()
    {
        int in[2], out[2];
        // Close-on-exec keeps the child from inheriting the parent's ends. If it held the write
        // end of its own input, closing that end here would never give it an end of file. The
        // copies made by dup2 below do not carry the flag, so the child keeps just those.
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&fa, out[1], STDOUT_FILENO);
        char* argv[] = {const_cast<char*>(SEMAPHORE_HOLDER_PATH), nullptr};
        // posix_spawn returns an error number and may leave the pid undefined when it fails, so
        // the pid is set back to -1 to keep the destructor from waiting for it.
        if (posix_spawn(&pid_, SEMAPHORE_HOLDER_PATH, &fa, nullptr, argv, environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&fa);
        ::close(in[0]);
        ::close(out[1]);
        // The child's ends were closed just above; with the write end of its output still open
        // here, Line() would not see end of file when the child exits and would run into its
        // timeout.
        toChild_ = in[1];
        fromChild_ = out[0];
    }
    ~ServerProcess()
    {
        // The input is closed before the wait: a child blocked reading it gets end of file and can
        // end, while waiting first could block for good.
        if (toChild_ >= 0) ::close(toChild_);
        if (pid_ > 0) {
            int st = 0;
            ::waitpid(pid_, &st, 0);
        }
        if (fromChild_ >= 0) ::close(fromChild_);
    }
    // Waits (bounded) for the child's next line.
    std::string Line()
    {
        std::string line;
        char c;
        // The ten seconds count anew for each character. Reading single bytes leaves whatever
        // follows the newline in the pipe for the next call. On a timeout or end of file the
        // characters read so far are returned, possibly none.
        pollfd p{fromChild_, POLLIN, 0};
        while (::poll(&p, 1, 10000) > 0 && ::read(fromChild_, &c, 1) == 1 && c != '\n') line += c;
        return line;
    }
    // This only asks. The semaphore is known to be free once the child's "released" line has been
    // read.
    void Release() { (void)!::write(toChild_, "\n", 1); }

private:
    // -1 marks what was never opened or started, and the destructor skips it.
    pid_t pid_ = -1;
    int toChild_ = -1, fromChild_ = -1;
};

// Fixture for the queue and the writer: a temporary data folder, a clock set to 17 May 2024 09:00,
// and a list for the gateway's waiting notices.
class Gateway : public testing::Test {
protected:
    CqrvMsg Msg(int number, std::string event = "ZONE1 ALARM", int month = 5, int day = 17)
    {
        SimQrvRecord r = Rec(number, std::move(event));
        r.month = month;
        r.day = day;
        CqrvMsg m;
        // EXPECT is used because ASSERT returns without a value and does not compile in a function
        // that returns one.
        EXPECT_EQ(Decode(SimAlarmPanel::MakeRecord(r), m), QrvDecode::Good);
        return m;
    }
    fs::path MessageFileOf(int y, int m, int d) const
    {
        return MessageFile::PathFor(env.DataDir().string(), y, m, d);
    }

    testsupport::TestEnv env;
    platform::FakeClock clock{{2024, 5, 17, 9, 0, 0, 0, 6}};
    // Gets true when the gateway begins to wait for the semaphore and false when the wait is over.
    std::vector<bool> notices;
};

TEST_F(Gateway, RecordsWaitWhileAnotherProcessHoldsTheSemaphoreThenGoInOrder)
{
    ServerProcess server;
    // This line has to be read before the semaphore is opened; until it arrives the child may not
    // have created or taken it.
    ASSERT_EQ(server.Line(), "held");
    auto semaphore = platform::NamedSemaphore::Open(QRV_SEMAPHORE_NAME);
    ASSERT_TRUE(semaphore);
    QrvGateway g(env.DataDir().string(), *semaphore, clock, [&](bool held) { notices.push_back(held); });
    for (int n : {11, 12, 13}) ASSERT_TRUE(g.Enqueue(Msg(n, "ZONE2 ALARM")));
    for (int pass = 0; pass < 5; ++pass) EXPECT_EQ(g.WriteQrvRecord(), 0);
    EXPECT_EQ(g.Queued(), 3u);
    EXPECT_FALSE(fs::exists(MessageFileOf(2024, 5, 17)));
    EXPECT_EQ(notices, std::vector<bool>{true});   // said once
    // The head's state file was written once, before the first try for the semaphore.
    EXPECT_EQ(StateWord(QrvStateFilePath(env.DataDir().string(), 1, 11)), 1u << 17);
    // State files are written for the head of the queue only, so record 12 has none while 11
    // waits.
    EXPECT_FALSE(fs::exists(QrvStateFilePath(env.DataDir().string(), 1, 12)));

    server.Release();
    // Without this wait the next write could find the semaphore still held and return 0, which the
    // loop takes as a failure.
    ASSERT_EQ(server.Line(), "released");
    while (g.Queued() > 0) ASSERT_EQ(g.WriteQrvRecord(), 1);
    EXPECT_EQ(RecordNumbers(MessageFileOf(2024, 5, 17)), (std::vector<int>{11, 12, 13}));
    EXPECT_EQ(notices, (std::vector<bool>{true, false}));
    EXPECT_EQ(g.Stats().written, 3u);
}

// The message file may stay out of reach for hours (537Server holding the semaphore, a full
// disk being cleared): a day of a panel printing a record every second is kept.
TEST_F(Gateway, KeepsADayOfRecordsOfAPanelPrintingEverySecond)
{
    auto semaphore = platform::NamedSemaphore::Create(QRV_SEMAPHORE_NAME);
    auto server = platform::NamedSemaphore::Open(QRV_SEMAPHORE_NAME);
    ASSERT_TRUE(server && server->TryWait());
    QrvGateway g(env.DataDir().string(), *semaphore, clock);
    constexpr int DAY = 24 * 60 * 60;
    int kept = 0;
    // Enqueue returns whether the record was taken, so the sum counts the accepted ones; all
    // 86,400 must fit under the default bound.
    for (int n = 1; n <= DAY; ++n) kept += g.Enqueue(Msg(n));
    EXPECT_EQ(g.WriteQrvRecord(), 0);
    EXPECT_EQ(kept, DAY);
    EXPECT_EQ(g.Queued(), static_cast<std::size_t>(DAY));
    EXPECT_EQ(g.Stats().droppedFull, 0u);
}

// Past the bound a record is dropped, counted and told.
TEST_F(Gateway, QueueHasABound)
{
    auto semaphore = platform::NamedSemaphore::Create(QRV_SEMAPHORE_NAME);
    // No waiting notice and a bound of three records.
    QrvGateway g(env.DataDir().string(), *semaphore, clock, {}, 3);
    std::vector<std::uint64_t> told;
    g.SetDropNotice([&](std::uint64_t dropped) { told.push_back(dropped); });
    for (int n = 1; n <= 5; ++n) g.Enqueue(Msg(n));
    EXPECT_EQ(g.Queued(), 3u);
    EXPECT_EQ(g.Stats().droppedFull, 2u);
    // The notice carries the running total, not the number lost at that moment. Records 4 and 5
    // are refused when they arrive, and the older ones keep their places.
    EXPECT_EQ(told, (std::vector<std::uint64_t>{1, 2}));
    while (g.WriteQrvRecord()) {
    }
    EXPECT_EQ(RecordNumbers(MessageFileOf(2024, 5, 17)), (std::vector<int>{1, 2, 3}));
}

TEST_F(Gateway, DateCorrectionChoosesTheFile)
{
    auto semaphore = platform::NamedSemaphore::Create(QRV_SEMAPHORE_NAME);
    QrvGateway g(env.DataDir().string(), *semaphore, clock);
    SimQrvRecord r = Rec(7);
    r.year = 2007;
    r.month = 2;
    r.day = 29;
    CqrvMsg m;
    ASSERT_EQ(Decode(SimAlarmPanel::MakeRecord(r), m), QrvDecode::Good);
    g.Enqueue(m);
    ASSERT_EQ(g.WriteQrvRecord(), 1);
    // The file is chosen by the corrected date, 1 February, not by the 29 February in the panel's
    // text.
    const auto bytes = ReadFile(MessageFile::PathFor(env.DataDir().string(), 2007, 2, 1));
    ASSERT_EQ(bytes.size(), 100u);
    EXPECT_EQ(ToHex(bytes.data() + 6, 4), "05 01 02 07");   // weekday 5, day 1, month 2, year 7
    // Nothing but .msg and .qrv files appears, all in the data folder.
    for (const auto& e : fs::directory_iterator(env.DataDir()))
        EXPECT_TRUE(e.path().extension() == ".msg" || e.path().extension() == ".qrv") << e.path();
}

TEST_F(Gateway, MessageFileThatCannotBeOpenedReleasesTheSemaphoreAndKeepsTheRecord)
{
    auto semaphore = platform::NamedSemaphore::Create(QRV_SEMAPHORE_NAME);
    QrvGateway g(env.DataDir().string(), *semaphore, clock);
    g.Enqueue(Msg(1));
    // Another writer holds the day's file.
    const fs::path file = MessageFileOf(2024, 5, 17);
    // While this handle lives, the gateway's own open of the same file fails.
    auto other = MessageFile::Open(file, {1, 0ms});
    ASSERT_TRUE(other);
    EXPECT_EQ(g.WriteQrvRecord(), 0);
    EXPECT_EQ(g.Queued(), 1u);
    // The state file is already done, so the next attempt has only the append left.
    EXPECT_FALSE(g.Head().statePending);
    auto second = platform::NamedSemaphore::Open(QRV_SEMAPHORE_NAME);
    ASSERT_TRUE(second && second->TryWait());   // it was given back
    // Taking the semaphore was just the proof; if it were kept, the gateway's next attempt would
    // fail on it instead of on the file.
    second->Release();
    other.reset();
    EXPECT_EQ(g.WriteQrvRecord(), 1);
    // The state file was changed once, not on every attempt.
    EXPECT_EQ(StateWord(QrvStateFilePath(env.DataDir().string(), 1, 1)), 1u << 16);
}

TEST_F(Gateway, StateFileThatCannotBeOpenedStopsTheAttemptBeforeTheSemaphore)
{
    auto semaphore = platform::NamedSemaphore::Create(QRV_SEMAPHORE_NAME);
    // The folder does not exist, so the state file cannot be created, and the record stays queued
    // with its state still pending.
    QrvGateway g((env.DataDir() / "missing").string(), *semaphore, clock);
    g.Enqueue(Msg(1));
    EXPECT_EQ(g.WriteQrvRecord(), 0);
    EXPECT_TRUE(g.Head().statePending);
    auto second = platform::NamedSemaphore::Open(QRV_SEMAPHORE_NAME);
    EXPECT_TRUE(second && second->TryWait());
}

TEST_F(Gateway, TornTailOfTheFileIsCutBeforeTheAppend)
{
    auto semaphore = platform::NamedSemaphore::Create(QRV_SEMAPHORE_NAME);
    QrvGateway g(env.DataDir().string(), *semaphore, clock);
    // One whole record and 37 bytes of a second. The append must cut those 37 and end at 200
    // bytes; appending behind them would give 237 and put the new record off the 100-byte grid on
    // which readers step.
    std::vector<std::uint8_t> existing(100, 0x11);
    existing.resize(137, 0x22);   // a writer died inside its write
    WriteFile(MessageFileOf(2024, 5, 17), existing);
    g.Enqueue(Msg(42));
    ASSERT_EQ(g.WriteQrvRecord(), 1);
    const auto bytes = ReadFile(MessageFileOf(2024, 5, 17));
    ASSERT_EQ(bytes.size(), 200u);
    EXPECT_EQ(bytes[99], 0x11);
    // Byte 101 is offset 1 of the second record, where the record type stands.
    EXPECT_EQ(bytes[101], EV_QRV_RECORD);
}

TEST_F(Gateway, FinalWriteAppendsWhatIsQueuedAndIsBounded)
{
    auto semaphore = platform::NamedSemaphore::Create(QRV_SEMAPHORE_NAME);
    auto server = platform::NamedSemaphore::Open(QRV_SEMAPHORE_NAME);
    ASSERT_TRUE(server->TryWait());
    QrvGateway g(env.DataDir().string(), *semaphore, clock);
    int pauses = 0;
    // The replaced sleep stands for passing time: the semaphore is given back on the third pause,
    // so Flush has to go on trying after failed attempts.
    g.SetSleep([&](std::chrono::milliseconds) {
        if (++pauses == 3) server->Release();   // the server lets go during the final write
    });
    for (int n : {1, 2, 3}) g.Enqueue(Msg(n));
    // Flush returns how many records it had to give up, here none.
    EXPECT_EQ(g.Flush(5s), 0u);
    EXPECT_EQ(RecordNumbers(MessageFileOf(2024, 5, 17)), (std::vector<int>{1, 2, 3}));

    // A record that can never be written is given up when the time is out.
    QrvGateway stuck((env.DataDir() / "missing").string(), *semaphore, clock);
    stuck.SetSleep([](std::chrono::milliseconds) {});
    stuck.Enqueue(Msg(4));
    stuck.Enqueue(Msg(5));
    // Both records are given up together: the queue is emptied and they are counted as abandoned,
    // so ending cannot hang on a folder that stays out of reach.
    EXPECT_EQ(stuck.Flush(50ms), 2u);
    EXPECT_EQ(stuck.Queued(), 0u);
    EXPECT_EQ(stuck.Stats().abandoned, 2u);
}

} // namespace
