// The workbook layer's files: the bytes it writes, constant-time appends, whole-or-nothing
// rows, and what it does with a file that lacks the sheet or is no workbook.

#include "platform/workbook/Workbook.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/file.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using platform::WorkbookCell;
using platform::WorkbookEnsure;
using platform::WorkbookSheet;
using platform::WorkbookStatus;

namespace {

// Binary mode keeps the bytes as they are on disk, which the exact comparisons rely on. A file
// that cannot be opened gives an empty string, the same as an empty file.
std::string ReadFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// An existing file is replaced, and the temporary stream is closed before the function returns, so
// the code under test sees all the bytes.
void WriteFile(const fs::path& p, const std::string& bytes)
{
    std::ofstream(p, std::ios::binary) << bytes;
}

// Every cell made here is a text, even when it looks like a number or is empty. A row that needs a
// number or an empty cell has to list its cells itself.
std::vector<WorkbookCell> Row(std::initializer_list<std::string> texts)
{
    std::vector<WorkbookCell> r;
    for (const auto& t : texts) r.push_back(WorkbookCell::Text(t));
    return r;
}

// Files set aside are known by ".kept-" anywhere in their name. The listing has no fixed order, so
// callers compare the count or a list of one. The folder must exist, or the iterator throws.
std::vector<fs::path> KeptFiles(const fs::path& folder)
{
    std::vector<fs::path> kept;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string().find(".kept-") != std::string::npos) kept.push_back(e.path());
    return kept;
}

// The framework builds a new fixture object for each test, so each has its own env. Tests share no
// state through this class.
class WorkbookWriteTest : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(env.DataDir()); }
    // This only builds the path. A test that needs the file must create it first, and some rely on
    // it not being there yet.
    fs::path File(const std::string& name = "TCPError.xls") const { return env.DataDir() / name; }

    testsupport::TestEnv env;
};

TEST_F(WorkbookWriteTest, NewWorkbookAndAppendedRowsAreByteExact)
{
    // Created is the answer when there was no file at all. The other tests cover the other
    // answers, so the exact value matters and not just success.
    ASSERT_EQ(platform::EnsureWorkbookSheet(File(), "TCPERROR", {"Time", "Message"}), WorkbookEnsure::Created);
    ASSERT_TRUE(platform::AppendWorkbookRow(File(), "TCPERROR", Row({"2024-05-17 08:30:15", "537Server Startup"})));
    // The second row holds a number, an empty cell and a text with an ampersand, so the golden
    // file also fixes how each of these is written.
    ASSERT_TRUE(platform::AppendWorkbookRow(File(), "TCPERROR",
                                            {WorkbookCell::Number(42), WorkbookCell{}, WorkbookCell::Text("a&b")}));
    // The whole file is compared, spaces and line ends included. A change to the writer's layout
    // needs a new golden file, and the tail spelled out in other tests must then change with it.
    EXPECT_EQ(ReadFile(File()), ReadFile(fs::path(WORKBOOK_DATA_DIR) / "TCPError-golden.xls"));
    // The mask leaves just the nine permission bits. They must be 0644: the owner may write,
    // everybody else may read.
    EXPECT_EQ(fs::status(File()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
}

TEST_F(WorkbookWriteTest, AppendRewritesOnlyTheTail)
{
    ASSERT_EQ(platform::EnsureWorkbookSheet(File(), "TCPERROR", {"Time", "Message"}), WorkbookEnsure::Created);
    // The rows are numbered 0 to 49, so the one appended below, "50", is the 51st.
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(platform::AppendWorkbookRow(File(), "TCPERROR", Row({"t", std::to_string(i)})));
    const std::string before = ReadFile(File());
    // These closing lines, with the comment that names the last sheet, end the file after each
    // append. A new row goes in exactly where they begin.
    const std::string tail = "  </Table>\n </Worksheet>\n <!-- last sheet: TCPERROR -->\n</Workbook>\n";
    ASSERT_EQ(before.substr(before.size() - tail.size()), tail);

    ASSERT_TRUE(platform::AppendWorkbookRow(File(), "TCPERROR", Row({"t", "50"})));
    const std::string after = ReadFile(File());
    const std::string row = "   <Row><Cell><Data ss:Type=\"String\">t</Data></Cell>"
                            "<Cell><Data ss:Type=\"String\">50</Data></Cell></Row>\n";
    // The expected file is the old one without its tail, then the new row, then the same tail. A
    // change to an earlier row, or to spacing, would show up here.
    EXPECT_EQ(after, before.substr(0, before.size() - tail.size()) + row + tail);

    WorkbookSheet sheet;
    ASSERT_EQ(platform::ReadWorkbookSheet(File(), "tcperror", sheet), WorkbookStatus::Ok);
    ASSERT_EQ(sheet.rows.size(), 51u);
    // The header row is not counted, so index 50 is the newest row. Sheet and column are asked for
    // in another case than they were written in.
    EXPECT_EQ(sheet.Cell(50, "MESSAGE").text, "50");
}

TEST_F(WorkbookWriteTest, TextRoundTripsAsPlainText)
{
    // Each text could be damaged in its own way. "&amp;" must not be decoded once too often, "-->"
    // and "]]>" must not end anything early, and the line break matters because XML folds a raw CR
    // LF into a single LF.
    const std::vector<std::string> texts = {
        "it's \"quoted\"", "<Row>not markup</Row>", "a & b &amp; c", "=SUM(A1:A9)", "=HYPERLINK(\"x\")",
        "'); DROP TABLE TCPERROR; --", "line\r\nnext\ttab", "]]> and -->", "門禁系統 537", "",
    };
    const fs::path f = File();
    ASSERT_EQ(platform::EnsureWorkbookSheet(f, "TCPERROR", {"Time", "Message"}), WorkbookEnsure::Created);
    for (const auto& t : texts) ASSERT_TRUE(platform::AppendWorkbookRow(f, "TCPERROR", Row({"t", t})));
    // What XML cannot carry becomes U+FFFD.
    ASSERT_TRUE(platform::AppendWorkbookRow(f, "TCPERROR", Row({"t", std::string("bell\x07 bad\xFF end")})));

    WorkbookSheet sheet;
    ASSERT_EQ(platform::ReadWorkbookSheet(f, "TCPERROR", sheet), WorkbookStatus::Ok);
    ASSERT_EQ(sheet.rows.size(), texts.size() + 1);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(sheet.Cell(i, "Message").text, texts[i]) << i;
        // The last text is empty, and it too must come back with the kind Text.
        EXPECT_EQ(sheet.Cell(i, "Message").kind, WorkbookCell::Kind::Text) << i;
    }
    // The control byte 07 and the stray byte FF are each replaced by one U+FFFD, and the
    // characters around them stay.
    EXPECT_EQ(sheet.Cell(texts.size(), "Message").text, "bell\uFFFD bad\uFFFD end");
    // Texts that begin with an equals sign must be stored as strings, so the word used for a
    // formula attribute may not occur in the file. None of the texts above contains it.
    EXPECT_EQ(ReadFile(f).find("Formula"), std::string::npos);
}

TEST_F(WorkbookWriteTest, ConcurrentWritersNeverMixRows)
{
    ASSERT_EQ(platform::EnsureWorkbookSheet(File(), "TCPERROR", {"Time", "Message"}), WorkbookEnsure::Created);
    constexpr int THREADS = 4, ROWS = 150;
    std::vector<std::thread> writers;
    // The writers only count their failures. The check is made on the main thread after all of
    // them are joined.
    std::atomic<int> failed{0};
    for (int t = 0; t < THREADS; ++t)
        writers.emplace_back([&, t] {
            for (int i = 0; i < ROWS; ++i) {
                // The length changes from row to row, from 0 to 240 extra characters in steps of
                // 40. Rows written over each other would then leave pieces behind instead of
                // lining up by chance.
                const std::string text = "writer " + std::to_string(t) + " row " + std::to_string(i) + " " +
                                         std::string(static_cast<std::size_t>(i % 7) * 40, 'x');
                if (!platform::AppendWorkbookRow(File(), "TCPERROR", Row({std::to_string(t), text}))) ++failed;
            }
        });
    for (auto& w : writers) w.join();
    EXPECT_EQ(failed.load(), 0);

    WorkbookSheet sheet;
    ASSERT_EQ(platform::ReadWorkbookSheet(File(), "TCPERROR", sheet), WorkbookStatus::Ok);
    // Four writers with 150 rows each must give exactly 600. A lost or doubled row changes the
    // count.
    ASSERT_EQ(sheet.rows.size(), static_cast<std::size_t>(THREADS * ROWS));
    std::vector<int> next(THREADS, 0);
    for (std::size_t r = 0; r < sheet.rows.size(); ++r) {
        const int t = std::stoi(sheet.Cell(r, "Time").text);
        // Writers may interleave in any order, but the rows of one writer must keep theirs. next
        // holds the row number due for each writer: the first row found for writer 2 must be its
        // row 0, the second its row 1.
        const int i = next[static_cast<std::size_t>(t)]++;
        EXPECT_EQ(sheet.Cell(r, "Message").text, "writer " + std::to_string(t) + " row " + std::to_string(i) + " " +
                                                     std::string(static_cast<std::size_t>(i % 7) * 40, 'x'));
    }
}

TEST_F(WorkbookWriteTest, AShortWriteLeavesTheFileAsItWas)
{
    ASSERT_EQ(platform::EnsureWorkbookSheet(File(), "TCPERROR", {"Time", "Message"}), WorkbookEnsure::Created);
    ASSERT_TRUE(platform::AppendWorkbookRow(File(), "TCPERROR", Row({"t", "kept"})));
    const std::string before = ReadFile(File());

    // The file may grow by 40 bytes only: the row's write comes out short.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    // By default SIGXFSZ ends the process when a write goes past the size limit. With the signal
    // ignored above, the write itself reports the trouble and the append can deal with it.
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    // Only the soft limit is lowered. A process without privileges may raise that again up to the
    // hard limit, but could not raise a lowered hard limit.
    small.rlim_cur = before.size() + 40;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept in a variable and checked later. The limit holds for the whole process,
    // so it and the signal handler are put back before any check is made. The 500 characters alone
    // are far more than the 40 bytes allowed.
    const bool appended = platform::AppendWorkbookRow(File(), "TCPERROR", Row({"t", std::string(500, 'y')}));
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(appended);
    // The comparison covers the closing lines too, so a failed append may leave neither part of a
    // row nor a damaged tail.
    EXPECT_EQ(ReadFile(File()), before);
    // The failure must not linger: the next append, with the limit restored, goes through.
    EXPECT_TRUE(platform::AppendWorkbookRow(File(), "TCPERROR", Row({"t", "after"})));
}

TEST_F(WorkbookWriteTest, AWriterThatHoldsTheLockMakesAppendFailInBoundedTime)
{
    ASSERT_EQ(platform::EnsureWorkbookSheet(File(), "TCPERROR", {"Time", "Message"}), WorkbookEnsure::Created);
    const int fd = ::open(File().c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // A flock lock belongs to the open file description, so it also shuts out another open of the
    // same file within this process. No second process is needed, and an exclusive lock works on a
    // read-only descriptor.
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(platform::AppendWorkbookRow(File(), "TCPERROR", Row({"t", "blocked"})));
    // The steady clock is not moved by changes to the system time. Five times the timeout leaves
    // room for a busy machine while still catching an append that waits for ever.
    EXPECT_LT(std::chrono::steady_clock::now() - start, platform::WORKBOOK_LOCK_TIMEOUT * 5);
    ::close(fd);
    // Closing the descriptor released the lock, so the same call now succeeds.
    EXPECT_TRUE(platform::AppendWorkbookRow(File(), "TCPERROR", Row({"t", "free"})));
}

TEST_F(WorkbookWriteTest, AWorkbookWithoutTheSheetGetsIt)
{
    WorkbookSheet other{"GSMTable", {"Node", "ComPort"}, {{WorkbookCell::Number(1), WorkbookCell::Number(3)}}};
    ASSERT_TRUE(platform::CreateWorkbook(File(), other));
    EXPECT_FALSE(platform::CreateWorkbook(File(), other));   // never over an existing file

    fs::path kept;
    // Adding a sheet to an existing workbook sets a copy aside first and reports its path through
    // the last argument.
    ASSERT_EQ(platform::EnsureWorkbookSheet(File(), "TCPERROR", {"Time", "Message"}, &kept), WorkbookEnsure::SheetAdded);
    EXPECT_TRUE(fs::exists(kept));
    ASSERT_TRUE(platform::AppendWorkbookRow(File(), "TCPERROR", Row({"t", "m"})));
    // Once the sheet is there the answer is Present, even after rows have been added to it.
    EXPECT_EQ(platform::EnsureWorkbookSheet(File(), "TCPERROR", {"Time", "Message"}), WorkbookEnsure::Present);

    std::vector<WorkbookSheet> sheets;
    ASSERT_EQ(platform::ReadWorkbook(File(), sheets), WorkbookStatus::Ok);
    ASSERT_EQ(sheets.size(), 2u);
    // The sheet that was there first keeps its place and its cells, and the new one follows it.
    EXPECT_EQ(sheets[0].name, "GSMTable");
    EXPECT_EQ(sheets[0].Cell(0, "ComPort").number, 3);
    EXPECT_EQ(sheets[1].name, "TCPERROR");
    EXPECT_EQ(sheets[1].columns, (std::vector<std::string>{"Time", "Message"}));
    EXPECT_EQ(sheets[1].Cell(0, "Message").text, "m");
}

TEST_F(WorkbookWriteTest, AppendToASheetThatIsNotLastMovesItLastOnce)
{
    ASSERT_TRUE(platform::CreateWorkbook(File(), WorkbookSheet{"TCPERROR", {"Time", "Message"}, {}}));
    // Adding "Other" puts it after TCPERROR, which makes TCPERROR a sheet that is no longer last.
    // The append below needs that starting point.
    ASSERT_EQ(platform::EnsureWorkbookSheet(File(), "Other", {"A"}), WorkbookEnsure::SheetAdded);
    ASSERT_TRUE(platform::AppendWorkbookRow(File(), "TCPERROR", Row({"t", "first"})));
    EXPECT_EQ(KeptFiles(env.DataDir()).size(), 2u);   // before the sheet was added, and before the move
    const std::string moved = ReadFile(File());
    ASSERT_TRUE(platform::AppendWorkbookRow(File(), "TCPERROR", Row({"t", "second"})));
    const std::string after = ReadFile(File());
    const std::size_t tail = std::string("  </Table>\n </Worksheet>\n <!-- last sheet: TCPERROR -->\n</Workbook>\n").size();
    // The row goes in before the closing lines, so the bytes up to that point must be the same in
    // both files. A second move would have rewritten them.
    EXPECT_EQ(after.substr(0, moved.size() - tail), moved.substr(0, moved.size() - tail));   // only the end changed
    // The count stays at two, so an append to a sheet that is already last sets nothing aside.
    EXPECT_EQ(KeptFiles(env.DataDir()).size(), 2u);

    std::vector<WorkbookSheet> sheets;
    ASSERT_EQ(platform::ReadWorkbook(File(), sheets), WorkbookStatus::Ok);
    ASSERT_EQ(sheets.size(), 2u);
    // The order is now reversed: TCPERROR has moved behind "Other", and both of its rows moved or
    // arrived in order.
    EXPECT_EQ(sheets[0].name, "Other");
    ASSERT_EQ(sheets[1].rows.size(), 2u);
    EXPECT_EQ(sheets[1].Cell(1, "Message").text, "second");
}

TEST_F(WorkbookWriteTest, AFileThatIsNoWorkbookIsKeptAsideAndReplaced)
{
    const std::vector<std::string> notWorkbooks = {"", "hello, world\n", "<html><body>x</body></html>",
                                                   "<Workbook><Worksheet>", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1junk")};
    for (const auto& bytes : notWorkbooks) {
        // KeptFiles looks at the whole folder, so what the previous case set aside has to go
        // before the next one is counted.
        fs::remove_all(env.DataDir());
        fs::create_directories(env.DataDir());
        WriteFile(File(), bytes);
        fs::path kept;
        ASSERT_EQ(platform::EnsureWorkbookSheet(File(), "TCPERROR", {"Time", "Message"}, &kept), WorkbookEnsure::Replaced)
            << bytes;
        if (bytes.empty()) {
            // An empty file holds nothing worth keeping.
            EXPECT_TRUE(KeptFiles(env.DataDir()).empty());
        } else {
            EXPECT_EQ(ReadFile(kept), bytes);
            // There must be exactly one file set aside, and it must be the one whose path was
            // reported.
            EXPECT_EQ(KeptFiles(env.DataDir()), std::vector<fs::path>{kept});
        }
        WorkbookSheet sheet;
        // Whatever was in the file before, the result is a workbook that can be read and has the
        // sheet.
        EXPECT_EQ(platform::ReadWorkbookSheet(File(), "TCPERROR", sheet), WorkbookStatus::Ok);
    }
}

TEST_F(WorkbookWriteTest, ABinaryWorkbookIsConvertedWithItsRows)
{
    // The conversion replaces the file, so the test works on a copy and leaves the stored workbook
    // alone.
    fs::copy_file(fs::path(WORKBOOK_DATA_DIR) / "spreadsheet-program.xls", File());
    const std::string original = ReadFile(File());
    fs::path kept;
    // The binary workbook already has the sheet, yet the answer is Converted and not Present,
    // because the file was rewritten in the format that rows can be appended to.
    ASSERT_EQ(platform::EnsureWorkbookSheet(File(), "TCPERROR", {"Time", "Message"}, &kept), WorkbookEnsure::Converted);
    EXPECT_EQ(ReadFile(kept), original);
    ASSERT_TRUE(platform::AppendWorkbookRow(File(), "TCPERROR", Row({"2024-05-18 09:00:00", "537Server Startup"})));

    WorkbookSheet sheet;
    ASSERT_EQ(platform::ReadWorkbookSheet(File(), "TCPERROR", sheet), WorkbookStatus::Ok);
    // Two rows come from the binary workbook and one from the append, which lands at index 2.
    ASSERT_EQ(sheet.rows.size(), 3u);
    EXPECT_EQ(sheet.Cell(0, "Message").text, "537Server Startup");
    EXPECT_EQ(sheet.Cell(2, "Time").text, "2024-05-18 09:00:00");
    WorkbookSheet gsm;
    ASSERT_EQ(platform::ReadWorkbookSheet(File(), "GSMTable", gsm), WorkbookStatus::Ok);
    // Other sheets must survive the conversion with their kinds: a time stays a time and does not
    // turn into text or a number.
    EXPECT_EQ(gsm.Cell(0, "SUN1").kind, WorkbookCell::Kind::Time);
    EXPECT_EQ(gsm.Cell(0, "SUN1").text, "08:30:00");
    EXPECT_EQ(gsm.Cell(0, "SUN6").text, "2024-05-17 17:45:00");
}

TEST_F(WorkbookWriteTest, SheetNamesFollowExcelsRule)
{
    // The last name has 31 characters, the longest allowed. The one in the list below has 32.
    for (const char* good : {"TCPERROR", "GSMTable", "a-b %c", "門禁", "x234567890123456789012345678901"})
        EXPECT_TRUE(platform::IsValidSheetName(good)) << good;
    // Besides the forbidden characters, an apostrophe is refused at either end, and so are an
    // empty name, a byte that is not valid UTF-8 and a control character.
    for (const char* bad : {"", "a:b", "a/b", "a\\b", "a?b", "a*b", "[a]", "'a", "a'", "x2345678901234567890123456789012",
                            "bad\xFF", "tab\t"})
        EXPECT_FALSE(platform::IsValidSheetName(bad)) << bad;
    EXPECT_EQ(platform::EnsureWorkbookSheet(File(), "a:b", {"A"}), WorkbookEnsure::Failed);
    // A bad name must be refused before anything is written, so no file may be left behind.
    EXPECT_FALSE(fs::exists(File()));
}

} // namespace
