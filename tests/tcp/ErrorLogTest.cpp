// The error log workbook TCPError.xls: its opening, its rows and texts, the driver search,
// and rows from two threads.

#include "server/tcp/ErrorLog.h"

#include "platform/SocketKit.h"
#include "platform/workbook/Workbook.h"
#include "platform/workbook/WorkbookDrivers.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using platform::WorkbookSheet;
using platform::WorkbookStatus;

namespace {

// The fake clock stands at this time, so a Time cell can be compared with a fixed text.
const platform::LocalTime T0{2024, 5, 17, 8, 30, 15, 0, 6};

// Builds the list as one block: each name ends in a null and one more null closes the list, so
// {"A", "B"} gives A\0B\0\0. The null is added as a char because a "\0" literal would append
// nothing.
std::string DriverList(std::initializer_list<std::string> names)
{
    std::string list;
    for (const auto& n : names) list += n + '\0';
    return list + '\0';
}

// Each test gets a fresh fixture, so no workbook or message carries over. The notifier and clock
// are shared pointers: the log holds them too, and the test reads from the same queue the log
// reports to.
class ErrorLogTest : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(env.DataDir()); }

    std::unique_ptr<ErrorLog> Make(std::function<std::optional<std::string>()> drivers = {})
    {
        return std::make_unique<ErrorLog>(ErrorLog::Parts{std::move(drivers), notifier, clock});
    }
    fs::path Book() const { return env.DataDir() / "TCPError.xls"; }
    // Reads the file anew at each call, so the tests see what reached the disk and not what the
    // log holds in memory. A failed read is recorded with EXPECT, since ASSERT cannot be used in a
    // function that returns a value.
    WorkbookSheet Rows() const
    {
        WorkbookSheet sheet;
        EXPECT_EQ(platform::ReadWorkbookSheet(Book(), TCP_ERROR_SHEET, sheet), WorkbookStatus::Ok);
        return sheet;
    }

    testsupport::TestEnv env;
    std::shared_ptr<SystemErrorQueue> notifier = std::make_shared<SystemErrorQueue>();
    std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>(T0);
};

TEST_F(ErrorLogTest, FirstOpenCreatesTheWorkbookWithItsStartupRow)
{
    auto log = Make();
    ASSERT_EQ(log->OpenErrorLog(TCP_ERROR_FILE, env.DataDir()), 1);
    EXPECT_EQ(log->Path(), Book());
    const WorkbookSheet sheet = Rows();
    EXPECT_EQ(sheet.name, "TCPERROR");
    EXPECT_EQ(sheet.columns, (std::vector<std::string>{"Time", "Message"}));
    ASSERT_EQ(sheet.rows.size(), 1u);
    EXPECT_EQ(sheet.Cell(0, "Time").text, "2024-05-17 08:30:15");
    EXPECT_EQ(sheet.Cell(0, "Message").text, "537Server Startup");
    EXPECT_TRUE(notifier->TakeAll().empty());

    // The next start finds it and adds its row; the exit row goes to the same file.
    auto again = Make();
    // `log` is still alive here, so two logs have the same file open by name. The three rows are
    // the first start, the second start and the exit.
    ASSERT_EQ(again->OpenErrorLog(TCP_ERROR_FILE, env.DataDir()), 1);
    again->Insert(ERROR_LOG_EXIT);
    ASSERT_EQ(Rows().rows.size(), 3u);
    EXPECT_EQ(Rows().Cell(2, "Message").text, "537Server Exit");
}

// Open is given only the folder and its result is not looked at; the path and the single start-up
// row show that it chose the same file name.
TEST_F(ErrorLogTest, EngineOpenUsesTheDataFolder)
{
    auto log = Make();
    log->Open(env.DataDir());
    EXPECT_EQ(log->Path(), Book());
    EXPECT_EQ(Rows().rows.size(), 1u);
}

// The search must stop where the list ends. In "after the empty name" the driver follows the
// closing null and does not count; in "beyond the 2000-byte buffer" the first name alone takes
// 2101 bytes with its null, so the driver starts past the limit. A list that cannot be read is
// treated like one without the driver.
TEST_F(ErrorLogTest, TheExcelDriverIsFoundInTheInstalledList)
{
    const std::string excel(platform::EXCEL_DRIVER_NAME);
    struct Case {
        const char* name;
        std::optional<std::string> list;
        bool found;
    } cases[] = {
        {"third of three", DriverList({"SQL Server", "Microsoft Access Driver (*.mdb)", excel}), true},
        {"the layer's own list", platform::InstalledWorkbookDrivers(), true},
        {"list without it", DriverList({"SQL Server", "Microsoft Access Driver (*.mdb)"}), false},
        {"empty list", std::string(1, '\0'), false},
        {"after the empty name", DriverList({"SQL Server"}) + excel + '\0', false},
        {"beyond the 2000-byte buffer", DriverList({std::string(2100, 'x'), excel}), false},
        {"list not readable", std::nullopt, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::FindOdbcDriver(platform::EXCEL_DRIVER_NAME, c.list), c.found ? excel : "") << c.name;
        // Removes the workbook of the case before, so that the exists check speaks for this
        // opening only.
        fs::remove(Book());
        auto log = Make([&] { return c.list; });
        EXPECT_EQ(log->OpenErrorLog(TCP_ERROR_FILE, env.DataDir()), c.found ? 1 : 0) << c.name;
        EXPECT_EQ(fs::exists(Book()), c.found) << c.name;
        const auto shown = notifier->TakeAll();
        if (c.found) {
            EXPECT_TRUE(shown.empty()) << c.name;
            continue;
        }
        // Reported once at the opening; then every row fails quietly.
        ASSERT_EQ(shown.size(), 1u) << c.name;
        EXPECT_EQ(shown[0].text, "Microsoft Excel Driver (*.xls) not installed !");
        EXPECT_EQ(shown[0].icon, MessageIcon::Error);
        EXPECT_TRUE(log->Path().empty());
        // After a failed opening the path is empty, and both ways of adding a row must neither
        // show a second message nor create the file.
        log->Insert("537Server Exit");
        log->LogSocketError(TCP_STEP_CONNECT, 0x8004274D, "127.0.0.1");
        EXPECT_TRUE(notifier->TakeAll().empty()) << c.name;
        EXPECT_FALSE(fs::exists(Book())) << c.name;
    }
}

// Row 0 is the start-up row, so the failures begin at row 1. Four calls give three rows because
// the one with code 0 writes nothing.
TEST_F(ErrorLogTest, SocketFailuresAreWrittenWithStepHostAndCode)
{
    auto log = Make();
    ASSERT_EQ(log->OpenErrorLog(TCP_ERROR_FILE, env.DataDir()), 1);
    log->LogSocketError(TCP_STEP_CONNECT, 0x8004274D, "192.168.1.20");
    log->LogSocketError(TCP_STEP_CLOSE_READ, 0x80041234, "10.0.0.1");
    log->LogSocketError(TCP_STEP_CLOSE_OTHER, 0, "10.0.0.2");   // code 0: no row
    ASSERT_NE(InetInitialize(), 0);
    // Fails on purpose to set this thread's last kit error, which the code -1 below then picks up.
    // It has to run on the same thread as that call.
    EXPECT_EQ(InetConnectEx("not an address", 80, 1), -1);
    log->LogSocketError(TCP_STEP_CONNECT, -1, "10.0.0.3");        // the thread's last kit error
    InetUninitialize();

    const WorkbookSheet sheet = Rows();
    ASSERT_EQ(sheet.rows.size(), 4u);
    // The low 16 bits are the Winsock error: 0x274D is 10061, connection refused, and 0x2726 in
    // the last row is 10022, invalid argument.
    EXPECT_EQ(sheet.Cell(1, "Message").text, "(02)192.168.1.20:(8004274D)Connection refused");
    // A code without a known text is shown twice, as hex and as a signed 32-bit number: 0x80041234
    // is 2147750452, less 2^32 is -2147216844.
    EXPECT_EQ(sheet.Cell(2, "Message").text, "(04)10.0.0.1:(80041234)Unknown error -2147216844");
    EXPECT_EQ(sheet.Cell(3, "Message").text, "(02)10.0.0.3:(80042726)Invalid argument");
}

TEST_F(ErrorLogTest, TimeTextAndSystemErrors)
{
    EXPECT_EQ(ErrorLog::TimeText(T0), "2024-05-17 08:30:15");
    // Month 13 makes the whole time invalid: every field turns into -1, not just the month, and
    // the separators stay.
    EXPECT_EQ(ErrorLog::TimeText({2024, 13, 1, 0, 0, 0, 0, 1}), "-1--1--1 -1:-1:-1");
    auto log = Make();
    // Needs no opened workbook: the text goes to the notifier only, with the information icon.
    log->ShowSystemError(ENOENT);
    const auto shown = notifier->TakeAll();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Error");
    EXPECT_EQ(shown[0].text, "No such file or directory");
    EXPECT_EQ(shown[0].icon, MessageIcon::Information);
}

// The workbook with another sheet keeps it and gains the log's own, hence 2 sheets; the text file
// gives way to a new workbook with 1. In both cases the file found is first kept under another
// name.
TEST_F(ErrorLogTest, ExistingFilesWithoutTheSheetOrNotAWorkbook)
{
    struct Case {
        const char* name;
        std::function<void()> make;
        std::size_t sheets;
    } cases[] = {
        {"a workbook with another sheet",
         [&] { platform::CreateWorkbook(Book(), {"GSMTable", {"Node"}, {{platform::WorkbookCell::Number(1)}}}); }, 2},
        {"a text file", [&] { std::ofstream(Book()) << "Time,Message\n"; }, 1},
    };
    for (const auto& c : cases) {
        // Clears the whole folder, not just the workbook: a kept copy from the first case would
        // make the count below 2.
        fs::remove_all(env.DataDir());
        fs::create_directories(env.DataDir());
        c.make();
        auto log = Make();
        ASSERT_EQ(log->OpenErrorLog(TCP_ERROR_FILE, env.DataDir()), 1) << c.name;
        std::vector<WorkbookSheet> sheets;
        ASSERT_EQ(platform::ReadWorkbook(Book(), sheets), WorkbookStatus::Ok) << c.name;
        EXPECT_EQ(sheets.size(), c.sheets) << c.name;
        EXPECT_EQ(Rows().Cell(0, "Message").text, "537Server Startup") << c.name;
        std::size_t kept = 0;
        for (const auto& e : fs::directory_iterator(env.DataDir()))
            kept += e.path().filename().string().rfind("TCPError.xls.kept-", 0) == 0;
        EXPECT_EQ(kept, 1u) << c.name;
    }
}

// A node that cannot be reached logs rows for weeks: the start-up check reads the sheet's
// header and the file's end only, so a workbook past the reader's bound starts as any other.
// Its middle is left a hole: it is never read.
TEST_F(ErrorLogTest, AWorkbookPastTheReadersBoundPassesTheStartUpCheck)
{
    auto log = Make();
    // Creates the workbook without opening the log, so no start-up row is in it yet.
    ASSERT_EQ(log->CreateTcpErrorFile(Book()), 1);
    std::string bytes;
    {
        std::ifstream in(Book(), std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Splits the file before the last table end: the head holds the sheet's header, the tail
    // closes the document.
    const std::size_t tailAt = bytes.rfind("  </Table>");
    ASSERT_NE(tailAt, std::string::npos);
    {
        std::ofstream out(Book(), std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(tailAt));
        // Seeking past the end before writing leaves a gap that reads as zeros, so the file
        // exceeds the bound without that much data being written.
        out.seekp(static_cast<std::streamoff>(platform::WORKBOOK_MAX_BYTES + 1));
        out.write(bytes.data() + tailAt, static_cast<std::streamsize>(bytes.size() - tailAt));
    }
    const auto size = fs::file_size(Book());
    ASSERT_GT(size, platform::WORKBOOK_MAX_BYTES);

    EXPECT_EQ(platform::EnsureWorkbookSheet(Book(), TCP_ERROR_SHEET, {"Time", "Message"}),
              platform::WorkbookEnsure::Present);
    ASSERT_EQ(log->OpenErrorLog(TCP_ERROR_FILE, env.DataDir()), 1);
    // The growth stands in for reading the row back, as the file is now too large for the reader.
    EXPECT_GT(fs::file_size(Book()), size) << "the start-up row is appended";
    for (const auto& e : fs::directory_iterator(env.DataDir()))
        EXPECT_EQ(e.path().filename().string().find(".kept-"), std::string::npos) << "nothing kept aside";
}

TEST_F(ErrorLogTest, RowsOfTwoThreadsStandInTheOrderOfTheirTimes)
{
    // The clock part is left empty in place of the fixture's fake one, whose standing time would
    // make every Time equal and the order check below meaningless.
    auto log = std::make_unique<ErrorLog>(ErrorLog::Parts{{}, notifier, {}});
    ASSERT_EQ(log->OpenErrorLog(TCP_ERROR_FILE, env.DataDir()), 1);
    constexpr int ROWS = 500;
    auto writer = [&](const std::string& who) {
        // The apostrophe and the markup characters must come back unchanged from the file.
        for (int i = 0; i < ROWS; ++i) log->InsertTcpError(log->Path(), who + " " + std::to_string(i) + " it's <&>");
    };
    std::thread ui(writer, "ui");
    std::thread link(writer, "link");
    ui.join();
    link.join();

    const WorkbookSheet sheet = Rows();
    // One start-up row and 500 rows from each of the two threads.
    ASSERT_EQ(sheet.rows.size(), 1001u);
    EXPECT_EQ(sheet.Cell(0, "Message").text, "537Server Startup");
    // The number each thread's next row must carry. The threads may interleave in any way, but
    // each one's own rows have to stay in sequence.
    int next[2] = {0, 0};
    for (std::size_t r = 1; r < sheet.rows.size(); ++r) {
        // The text runs from year to second with padded fields, so comparing strings compares
        // times. Equal is allowed, as many rows fall within one second.
        EXPECT_LE(sheet.Cell(r - 1, "Time").text, sheet.Cell(r, "Time").text) << r;
        const std::string& m = sheet.Cell(r, "Message").text;
        const int who = m.rfind("ui ", 0) == 0 ? 0 : 1;
        EXPECT_EQ(m, (who ? "link " : "ui ") + std::to_string(next[who]++) + " it's <&>");
    }
    // With the row total fixed above, 500 for each thread means that no row was lost or written
    // twice.
    EXPECT_EQ(next[0], ROWS);
    EXPECT_EQ(next[1], ROWS);
}

} // namespace
