// GSMTable.xls: created once with its 45 columns and 32 rows, read by column name in the
// order of Node, time cells of every kind a spreadsheet stores, rows that are skipped.

#include "server/dialup/GsmTable.h"
#include "server/dialup/GsmTimeCell.h"
#include "server/dialup/GsmWorkbookFile.h"
#include "tests/dialup/GsmRig.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using namespace gsmfakes;

namespace {

// Checks how the GSM workbook is made and how its rows become the dial settings of channels.
// Creation and loading work on a workbook interface, so some tests pass a FakeWorkbook that
// records what is written or serves prepared rows, while others use GsmWorkbookFile on a real file
// in the test's data folder. Loading reads the sheet into rows, takes Node, ComPort and Dial from
// a row and turns its time cells into minutes after midnight, which the tests then read back from
// the channels. Both functions return 1 for success and 0 for failure.
TEST(GsmTable, CreatedWithItsColumnsAndThirtyTwoRows)
{
    testsupport::TestEnv env;
    FakeWorkbook wb;
    const auto path = env.DataDir() / GSM_TABLE_FILE;
    EXPECT_EQ(CreateGsmTableFile(wb, path), 1);
    ASSERT_EQ(wb.creates, 1);
    EXPECT_EQ(wb.createdSheet, "GSMTable");

    std::string names;
    // Joining the names checks their order as well as their spelling. Three leading columns and
    // six times for each of seven days give 3 + 7 * 6 = 45.
    for (const auto& c : wb.createdColumns) names += c.name + " ";
    EXPECT_EQ(names, "Node ComPort Dial SUN1 SUN2 SUN3 SUN4 SUN5 SUN6 MON1 MON2 MON3 MON4 MON5 MON6 TUE1 TUE2 "
                     "TUE3 TUE4 TUE5 TUE6 WED1 WED2 WED3 WED4 WED5 WED6 THU1 THU2 THU3 THU4 THU5 THU6 FRI1 "
                     "FRI2 FRI3 FRI4 FRI5 FRI6 SAT1 SAT2 SAT3 SAT4 SAT5 SAT6 ");
    using T = GsmWorkbook::ColumnType;
    // The indexes follow from that order: SUN1 is column 3, so SUN5 is 3 + 4 = 7 and SUN6 is 8.
    // The two differ in cell type, yet loading takes just the time of day from either.
    EXPECT_EQ(wb.createdColumns[0].type, T::Number);
    EXPECT_EQ(wb.createdColumns[2].type, T::Text);
    EXPECT_EQ(wb.createdColumns[7].type, T::Time);       // SUN5
    EXPECT_EQ(wb.createdColumns[8].type, T::DateTime);   // SUN6

    ASSERT_EQ(wb.createdRows.size(), 32u);
    for (int i = 0; i < 32; ++i) {
        const GsmRow& row = wb.createdRows[static_cast<std::size_t>(i)];
        // Row index 0 holds Node 1, so the last row is Node 32. ComPort 0 together with an empty
        // Dial is what keeps a fresh row from becoming a GSM node.
        EXPECT_EQ(row.at("Node").number, i + 1);
        EXPECT_EQ(row.at("ComPort").number, 0);
        EXPECT_EQ(row.at("Dial").kind, GsmCell::Kind::Text);
        // A time column is left out of the row altogether instead of being written as a blank or a
        // zero; on loading, a missing time cell counts as 0, no dial time.
        EXPECT_EQ(row.count("MON1"), 0u);
    }
}

TEST(GsmTable, AnExistingFileIsLeftAlone)
{
    testsupport::TestEnv env;
    FakeWorkbook wb;
    const auto path = env.DataDir() / GSM_TABLE_FILE;
    // The temporary stream is closed at the end of the statement, so the file exists before the
    // call. Its presence alone gives the 1: nothing may be written over it, whatever it holds.
    std::ofstream(path) << "the operator's workbook";
    EXPECT_EQ(CreateGsmTableFile(wb, path), 1);
    EXPECT_EQ(wb.creates, 0);

    FakeWorkbook failing;
    failing.createOk = false;
    // Another file name is needed here. With the first path the file would be found, the result
    // would be 1 and the failing create would never be reached.
    EXPECT_EQ(CreateGsmTableFile(failing, env.DataDir() / "other.xls"), 0);
}

TEST(GsmTable, TimeCellsOfEveryKind)
{
    // One cell and the minute of the day expected from it. 0 means no dial time is set, whether
    // the cell is empty, blank or midnight, while GSM_TIME_NEVER marks content that is there but
    // gives no valid time. Serial numbers count days, so 45432 + 14.75 / 24 loses its whole part
    // and leaves 14.75 hours, minute 885. Seconds are cut off, not rounded: 08:30:59 stays 510.
    struct Case {
        const char* name;
        GsmCell cell;
        std::int32_t minute;
    } cases[] = {
        {"empty", {}, 0},
        {"blank text", GsmCell::Text("  "), 0},
        {"a time as the fraction of a day", GsmCell::Number(0.5), 12 * 60},
        {"08:30 as a fraction", GsmCell::Number(8.5 / 24), 8 * 60 + 30},
        {"a date-time serial", GsmCell::Number(45432 + 14.75 / 24), 14 * 60 + 45},
        {"seconds do not count", GsmCell::Number((8 * 3600 + 30 * 60 + 59) / 86400.0), 8 * 60 + 30},
        {"a decoded time", GsmCell::DateTime({1899, 12, 30, 8, 30, 0}), 8 * 60 + 30},
        {"a decoded date-time", GsmCell::DateTime({2024, 5, 20, 23, 59, 0}), 23 * 60 + 59},
        {"text H:MM", GsmCell::Text("8:05"), 8 * 60 + 5},
        {"text HH:MM:SS", GsmCell::Text("17:45:00"), 17 * 60 + 45},
        {"ISO date-time", GsmCell::Text("2024-05-20T06:15:00.000"), 6 * 60 + 15},
        {"slashed date and PM", GsmCell::Text("2024/5/20 02:30:00 PM"), 14 * 60 + 30},
        {"zh-TW afternoon", GsmCell::Text("2024/5/20 \xE4\xB8\x8B\xE5\x8D\x88 02:30:00"), 14 * 60 + 30},
        {"zh-TW morning glued", GsmCell::Text("\xE4\xB8\x8A\xE5\x8D\x88" "12:10"), 10},
        {"12 AM", GsmCell::Text("12:00 AM"), 0},
        {"00:00 is no dial time", GsmCell::Text("00:00"), 0},
        {"hour 24", GsmCell::Text("24:00"), GSM_TIME_NEVER},
        {"minute 60", GsmCell::Text("10:60"), GSM_TIME_NEVER},
        {"13 PM", GsmCell::Text("13:00 PM"), GSM_TIME_NEVER},
        {"words", GsmCell::Text("morning"), GSM_TIME_NEVER},
        {"a date alone", GsmCell::Text("2024-05-20"), GSM_TIME_NEVER},
        {"two times", GsmCell::Text("08:00 09:00"), GSM_TIME_NEVER},
        {"negative number", GsmCell::Number(-0.25), GSM_TIME_NEVER},
        {"decoded time out of range", GsmCell::DateTime({2024, 5, 20, 25, 0, 0}), GSM_TIME_NEVER},
    };
    for (const auto& c : cases) EXPECT_EQ(GsmDialMinute(c.cell), c.minute) << c.name;
}

// Builds a row with just the three leading columns. A cell passed as {} is present but empty, and
// the time columns are absent until a test adds them.
GsmRow Row(GsmCell node, GsmCell port, GsmCell dial)
{
    GsmRow r;
    r["Node"] = std::move(node);
    r["ComPort"] = std::move(port);
    r["Dial"] = std::move(dial);
    return r;
}

TEST(GsmTable, LoadsTheRowsThatMakeGsmNodes)
{
    GsmRig rig;
    FakeWorkbook wb;
    // The one row with time cells mixes the kinds a sheet can hold: a fraction, a decoded time,
    // localized text, text that is no time, and midnight. Each lands in a different slot, so a
    // mix-up of day or slot shows in the checks below.
    GsmRow five = Row(GsmCell::Number(5), GsmCell::Number(3), GsmCell::Text("ATD0912345678"));
    five["sun1"] = GsmCell::Number(0.5);                                   // names compare without case
    five["MON1"] = GsmCell::DateTime({1899, 12, 30, 8, 30, 0});
    five["TUE6"] = GsmCell::Text("2024/5/21 \xE4\xB8\x8B\xE5\x8D\x88 02:30:00");
    five["WED1"] = GsmCell::Text("not a time");
    five["SAT6"] = GsmCell::Text("00:00");
    wb.rows = {
        five,
        Row(GsmCell::Number(3), GsmCell::Number(3), GsmCell::Text("")),                  // no Dial
        Row(GsmCell::Number(300), GsmCell::Number(3), GsmCell::Text("ATD1")),            // no such node
        Row({}, GsmCell::Number(3), GsmCell::Text("ATD2")),                              // no Node
        Row(GsmCell::Number(4.5), GsmCell::Number(3), GsmCell::Text("ATD3")),            // no whole number
        Row(GsmCell::Number(7), GsmCell::Number(2), GsmCell::Text("ATD0912;+CMGD=1,4")), // not a dial
        Row(GsmCell::Text(" 8 "), GsmCell::Text("2"), GsmCell::Text("ATDT 555-1234")),   // numbers as text
        Row(GsmCell::Number(11), GsmCell::Number(-1), GsmCell::Text("ATD4")),            // no such port
        Row(GsmCell::Number(12), {}, GsmCell::Text("ATD5")),                             // empty ComPort: 0
    };
    // Skipped rows do not make the load fail. The result tells whether the sheet could be read,
    // not how many rows gave a node.
    EXPECT_EQ(LoadGsmTable(wb, "GSMTable.xls", *rig.road), 1);
    EXPECT_EQ(wb.readSheet, "GSMTable");

    const CGsmChannel& ch = rig.road->Channel(5);
    EXPECT_EQ(ch.ModemPort(), 3);
    EXPECT_EQ(ch.NodeNumber(), 5);
    EXPECT_EQ(ch.DialText(), "ATD0912345678");
    // The slot is counted from 0 while the column names count from 1, so SUN1 is slot 0 and TUE6
    // is slot 5. Days count from 1 at Sunday, which makes the 4 below Wednesday and the 7
    // Saturday.
    EXPECT_EQ(ch.DialTimes()[GsmDialTimeIndex(SUNDAY, 0)], 12 * 60);
    EXPECT_EQ(ch.DialTimes()[GsmDialTimeIndex(MONDAY, 0)], 8 * 60 + 30);
    EXPECT_EQ(ch.DialTimes()[GsmDialTimeIndex(TUESDAY, 5)], 14 * 60 + 30);
    // A bad time spoils just its own slot: the row is still loaded, and WED1 keeps the never mark.
    // SAT6 at midnight and the absent MON2 both give 0.
    EXPECT_EQ(ch.DialTimes()[GsmDialTimeIndex(4, 0)], GSM_TIME_NEVER);
    EXPECT_EQ(ch.DialTimes()[GsmDialTimeIndex(7, 5)], 0);
    EXPECT_EQ(ch.DialTimes()[GsmDialTimeIndex(MONDAY, 1)], 0);

    EXPECT_TRUE(rig.road->HasModemPort(5));
    EXPECT_FALSE(rig.road->HasModemPort(3)) << "ComPort 3 with an empty Dial";
    EXPECT_FALSE(rig.road->HasModemPort(7)) << "a Dial cell that is no dial command";
    EXPECT_TRUE(rig.road->HasModemPort(8));
    EXPECT_EQ(rig.road->Channel(8).DialText(), "ATDT 555-1234");
    EXPECT_FALSE(rig.road->HasModemPort(11));
    EXPECT_FALSE(rig.road->HasModemPort(12));
    // A node number must be range-checked before it is narrowed to a byte. Unchecked, 300 would
    // wrap to 44 and set up a node nobody listed; in the same way 4.5 must not be cut down to node
    // 4.
    EXPECT_FALSE(rig.road->HasModemPort(300 % 256));
    EXPECT_FALSE(rig.road->HasModemPort(4));
}

TEST(GsmTable, RowsApplyInTheOrderOfNodeAndAReadErrorKeepsWhatCameBefore)
{
    GsmRig rig;
    FakeWorkbook wb;
    // Node 6 twice: the later row wins. Node 2 comes first in Node order though last here.
    wb.rows = {
        Row(GsmCell::Number(6), GsmCell::Number(3), GsmCell::Text("ATD61")),
        Row(GsmCell::Number(6), GsmCell::Number(4), GsmCell::Text("ATD62")),
        Row(GsmCell::Number(2), GsmCell::Number(1), GsmCell::Text("ATD21")),
        Row(GsmCell::Number(13), GsmCell::Number(1), GsmCell::Text("ATD131")),
    };
    // Rows with the same Node must keep their order from the sheet when they are ordered by Node,
    // or ATD61 could end up replacing ATD62.
    EXPECT_EQ(LoadGsmTable(wb, "GSMTable.xls", *rig.road), 1);
    EXPECT_EQ(rig.road->Channel(6).DialText(), "ATD62");
    EXPECT_EQ(rig.road->Channel(6).ModemPort(), 4);
    EXPECT_EQ(rig.road->Channel(2).ModemPort(), 1);

    // A fresh rig is needed, since the first load already gave nodes 2 and 13 their ports and the
    // checks for their absence would fail on it.
    GsmRig again;
    wb.failAfter = 2;
    // The read breaks off in sheet order, before the rows are put in the order of Node. After two
    // rows just the two for Node 6 have come, so they are applied although the result is 0.
    // Ordering first would have kept Node 2 and ATD61 instead.
    EXPECT_EQ(LoadGsmTable(wb, "GSMTable.xls", *again.road), 0);
    EXPECT_EQ(again.road->Channel(6).DialText(), "ATD62");
    EXPECT_FALSE(again.road->HasModemPort(2));
    EXPECT_FALSE(again.road->HasModemPort(13));
}

TEST(GsmTable, StartCreatesTheWorkbookAndReadsIt)
{
    testsupport::TestEnv env;
    const auto path = env.DataDir() / GSM_TABLE_FILE;
    auto comm = std::make_shared<FakePeloxComm>();
    // The table is given as a workbook and a function that returns its path. The lambda refers to
    // the local path, which is declared earlier and so outlives the channels.
    GsmChannels road(comm, std::make_shared<platform::FakeClock>(), std::make_shared<RecordingSleeper>(),
                     GsmChannels::Table{std::make_shared<GsmWorkbookFile>(), [&] { return path; }});
    ASSERT_EQ(road.Start(), 1);
    EXPECT_EQ(road.TableCreated(), 1);
    EXPECT_EQ(road.TableLoaded(), 1);
    EXPECT_TRUE(std::filesystem::exists(path));

    // What was made reads back with its 32 empty rows: no GSM node.
    GsmWorkbookFile file;
    std::vector<GsmRow> rows;
    ASSERT_TRUE(file.ReadRows(path, GSM_TABLE_SHEET, rows));
    ASSERT_EQ(rows.size(), 32u);
    EXPECT_EQ(rows[31].at("node").number, 32);
    EXPECT_EQ(rows[0].at("ComPort").number, 0);
    // The counter is an int because a byte would wrap from 255 to 0 and the loop would never end.
    for (int n = 0; n < 256; ++n) EXPECT_FALSE(road.HasModemPort(static_cast<std::uint8_t>(n)));

    FakePeloxComm none;
    none.portObjects = false;
    // The fake lives on the stack, so the shared pointer gets a deleter that does nothing. It is
    // declared before the channels and therefore outlives them.
    GsmChannels noPort(std::shared_ptr<FakePeloxComm>(&none, [](FakePeloxComm*) {}));
    EXPECT_EQ(noPort.Start(), 0);
}

TEST(GsmTable, TheCreatedWorkbookByteForByte)
{
    testsupport::TestEnv env;
    const auto path = env.DataDir() / GSM_TABLE_FILE;
    GsmWorkbookFile file;
    ASSERT_EQ(CreateGsmTableFile(file, path), 1);
    // Binary mode keeps line ends as they are on disk, so the comparison also covers them. A
    // change in what the writer puts out needs the stored workbook changed with it.
    auto bytes = [](const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_EQ(bytes(path), bytes(std::filesystem::path(GSM_TEST_DATA_DIR) / "GSMTable.xls"));
}

TEST(GsmTable, ReadsTimeCellsAsASpreadsheetProgramStoresThem)
{
    testsupport::TestEnv env;
    const auto path = env.DataDir() / GSM_TABLE_FILE;
    // SpreadsheetML as a spreadsheet program saves it: times and date-times as DateTime cells.
    std::ofstream(path) << R"(<?xml version="1.0"?>
<Workbook xmlns="urn:schemas-microsoft-com:office:spreadsheet" xmlns:ss="urn:schemas-microsoft-com:office:spreadsheet">
<Worksheet ss:Name="GSMTable"><Table>
<Row><Cell><Data ss:Type="String">Node</Data></Cell><Cell><Data ss:Type="String">ComPort</Data></Cell><Cell><Data ss:Type="String">Dial</Data></Cell><Cell><Data ss:Type="String">SUN1</Data></Cell><Cell><Data ss:Type="String">SUN6</Data></Cell><Cell><Data ss:Type="String">MON1</Data></Cell></Row>
<Row><Cell><Data ss:Type="Number">5</Data></Cell><Cell><Data ss:Type="Number">3</Data></Cell><Cell><Data ss:Type="String">ATD0912345678</Data></Cell><Cell><Data ss:Type="DateTime">1899-12-31T08:30:00.000</Data></Cell><Cell><Data ss:Type="DateTime">2024-05-19T17:05:00.000</Data></Cell><Cell><Data ss:Type="String">09:15</Data></Cell></Row>
</Table></Worksheet></Workbook>
)";
    GsmRig rig;
    GsmWorkbookFile file;
    ASSERT_EQ(LoadGsmTable(file, path, *rig.road), 1);
    const CGsmChannel& ch = rig.road->Channel(5);
    EXPECT_EQ(ch.ModemPort(), 3);
    // The date part must not matter: SUN1 carries the day 1899-12-31 and SUN6 a real date, but
    // just 08:30 and 17:05 count, giving 510 and 1025. MON1 is plain text in the same row and
    // gives 555.
    EXPECT_EQ(ch.DialTimes()[GsmDialTimeIndex(SUNDAY, 0)], 8 * 60 + 30);
    EXPECT_EQ(ch.DialTimes()[GsmDialTimeIndex(SUNDAY, 5)], 17 * 60 + 5);
    EXPECT_EQ(ch.DialTimes()[GsmDialTimeIndex(MONDAY, 0)], 9 * 60 + 15);
}

TEST(GsmTable, DecodedCellTexts)
{
    GsmCellDateTime t;
    ASSERT_TRUE(ParseWorkbookDateTime("08:30:15", t));
    EXPECT_EQ(t.hour * 60 + t.minute, 8 * 60 + 30);
    ASSERT_TRUE(ParseWorkbookDateTime("2024-05-20 23:01:00", t));
    EXPECT_EQ(t.hour * 60 + t.minute, 23 * 60 + 1);
    // A date alone parses here and means midnight, whereas GsmDialMinute refuses the same
    // characters in a text cell.
    ASSERT_TRUE(ParseWorkbookDateTime("2024-05-20", t));
    EXPECT_EQ(t.hour + t.minute, 0);
    // This parser is stricter than the one for text cells: it wants two-digit hours and a space
    // before the time, while GsmDialMinute takes both "8:05" and the form with a T.
    EXPECT_FALSE(ParseWorkbookDateTime("8:30", t));
    EXPECT_FALSE(ParseWorkbookDateTime("2024-05-20T23:01:00", t));
}

} // namespace
