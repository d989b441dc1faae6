// Reading workbooks: a binary .xls saved by a spreadsheet program (LibreOffice Calc, "MS Excel
// 97" filter, from spreadsheet-program.fods beside it), SpreadsheetML as other programs write
// it, and files that must be refused whole.

#include "platform/workbook/Workbook.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;
using platform::WorkbookCell;
using platform::WorkbookSheet;
using platform::WorkbookStatus;
using Kind = platform::WorkbookCell::Kind;

namespace {

// The tests here only read this file. Books made up by a test go through Write into the data
// folder of env, so the stored one keeps its bytes.
const fs::path FIXTURE = fs::path(WORKBOOK_DATA_DIR) / "spreadsheet-program.xls";

class WorkbookReadTest : public ::testing::Test {
protected:
    // An output stream creates a file but no folders, so the data folder has to exist before Write
    // is called.
    void SetUp() override { fs::create_directories(env.DataDir()); }
    fs::path Write(const std::string& bytes)
    {
        const fs::path p = env.DataDir() / "book.xls";
        // The stream is a temporary that closes at the end of this statement, so the bytes are in
        // the file before the path is returned. Truncating lets a loop write one case after
        // another under the same name.
        std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
        return p;
    }
    testsupport::TestEnv env;
};

TEST_F(WorkbookReadTest, BinaryWorkbookReadsByColumnName)
{
    WorkbookSheet gsm;
    // The sheet is asked for in lower case and must still be found. The name handed back is the
    // file's own spelling, not the one asked for.
    ASSERT_EQ(platform::ReadWorkbookSheet(FIXTURE, "gsmtable", gsm), WorkbookStatus::Ok);
    EXPECT_EQ(gsm.name, "GSMTable");
    EXPECT_EQ(gsm.columns, (std::vector<std::string>{"Node", "ComPort", "Dial", "SUN1", "SUN6"}));
    ASSERT_EQ(gsm.rows.size(), 2u);
    EXPECT_EQ(gsm.Cell(0, "Node").kind, Kind::Number);
    EXPECT_EQ(gsm.Cell(0, "Node").number, 1);
    // Column names are matched without regard to case as well: "comport" finds the column
    // "ComPort".
    EXPECT_EQ(gsm.Cell(0, "comport").number, 3);
    EXPECT_EQ(gsm.Cell(0, "Dial").text, "ATD0912345678");
    // A cell holding only a time of day and one holding a date with a time are told apart by kind,
    // and the text of each has just the parts that belong to its kind.
    EXPECT_EQ(gsm.Cell(0, "SUN1").kind, Kind::Time);
    EXPECT_EQ(gsm.Cell(0, "SUN1").text, "08:30:00");
    EXPECT_EQ(gsm.Cell(0, "SUN6").kind, Kind::DateTime);
    EXPECT_EQ(gsm.Cell(0, "SUN6").text, "2024-05-17 17:45:00");
    EXPECT_EQ(gsm.Cell(1, "ComPort").number, 0);
    EXPECT_TRUE(gsm.Cell(1, "Dial").Empty());
    EXPECT_TRUE(gsm.Cell(0, "MON1").Empty());   // no such column
    EXPECT_TRUE(gsm.Cell(9, "Node").Empty());   // no such row

    WorkbookSheet log;
    ASSERT_EQ(platform::ReadWorkbookSheet(FIXTURE, "TCPERROR", log), WorkbookStatus::Ok);
    ASSERT_EQ(log.rows.size(), 2u);
    EXPECT_EQ(log.Cell(1, "Time").text, "2024-05-17 08:31:00");
    // Quotes, angle brackets, an ampersand and a piece that looks like a formula must all come
    // through as the plain characters of the text.
    EXPECT_EQ(log.Cell(1, "Message").text, "門禁 \"a\" <b> & =1+1");
}

TEST_F(WorkbookReadTest, MissingFileOrSheet)
{
    WorkbookSheet s;
    // The two failures have their own results: Missing when there is no file at that path, NoSheet
    // when the workbook reads well but has no sheet of that name.
    EXPECT_EQ(platform::ReadWorkbookSheet(env.DataDir() / "none.xls", "TCPERROR", s), WorkbookStatus::Missing);
    EXPECT_EQ(platform::ReadWorkbookSheet(FIXTURE, "Sheet9", s), WorkbookStatus::NoSheet);
}

TEST_F(WorkbookReadTest, SpreadsheetMlAsOtherProgramsWriteIt)
{
    // One document gathers forms that a reader tuned to a single writer could miss: a byte order
    // mark, prefixed element names, a name in single quotes, a comment that contains a tag,
    // skipped rows and cells, a merge, markup inside a text, and a self-closed sheet.
    const fs::path p = Write(
        "\xEF\xBB\xBF<?xml version=\"1.0\"?>\r\n<?mso-application progid=\"Excel.Sheet\"?>\r\n"
        "<ss:Workbook xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\" xmlns:html=\"http://www.w3.org/TR/REC-html40\">\r\n"
        " <ss:Styles><ss:Style ss:ID=\"s1\"><ss:NumberFormat ss:Format=\"Short Time\"/></ss:Style></ss:Styles>\r\n"
        " <!-- a comment <Row> -->\r\n"
        " <ss:Worksheet ss:Name='GSMTable'>\r\n"
        "  <ss:Table ss:ExpandedColumnCount=\"5\">\r\n"
        "   <ss:Column ss:Width=\"40\"/>\r\n"
        "   <ss:Row><ss:Cell><ss:Data ss:Type=\"String\">Node</ss:Data></ss:Cell><ss:Cell><ss:Data ss:Type=\"String\">ComPort</ss:Data></ss:Cell>"
        "<ss:Cell><ss:Data ss:Type=\"String\">Dial</ss:Data></ss:Cell><ss:Cell ss:Index=\"5\"><ss:Data ss:Type=\"String\">SUN1</ss:Data></ss:Cell></ss:Row>\r\n"
        "   <ss:Row ss:Index=\"3\"><ss:Cell ss:MergeAcross=\"1\"><ss:Data ss:Type=\"Number\">7</ss:Data></ss:Cell>"
        "<ss:Cell><ss:Data ss:Type=\"String\" xmlns=\"http://www.w3.org/TR/REC-html40\"><B>AT</B><Font>D1</Font><![CDATA[<2>]]></ss:Data></ss:Cell>"
        "<ss:Cell ss:Index=\"5\" ss:StyleID=\"s1\"><ss:Data ss:Type=\"DateTime\">1899-12-31T06:05:00.000</ss:Data></ss:Cell></ss:Row>\r\n"
        "   <ss:Row><ss:Cell><ss:Data ss:Type=\"Boolean\">1</ss:Data></ss:Cell><ss:Cell><ss:Data ss:Type=\"Number\">x</ss:Data></ss:Cell>"
        "<ss:Cell/><ss:Cell><ss:Data ss:Type=\"String\">a&#x9580;&#31105;&amp;&lt;&gt;&quot;&apos;</ss:Data></ss:Cell></ss:Row>\r\n"
        "  </ss:Table>\r\n"
        "  <x:WorksheetOptions xmlns:x=\"urn:schemas-microsoft-com:office:excel\"><x:Selected/></x:WorksheetOptions>\r\n"
        " </ss:Worksheet>\r\n"
        " <ss:Worksheet ss:Name=\"Empty\"/>\r\n"
        "</ss:Workbook>\r\n");
    std::vector<WorkbookSheet> sheets;
    ASSERT_EQ(platform::ReadWorkbook(p, sheets), WorkbookStatus::Ok);
    ASSERT_EQ(sheets.size(), 2u);
    const WorkbookSheet& s = sheets[0];
    // The fourth header cell carries ss:Index 5, so it lands in column 5. Column 4 keeps its place
    // with an empty name, otherwise the cells below would shift against their headers.
    EXPECT_EQ(s.columns, (std::vector<std::string>{"Node", "ComPort", "Dial", "", "SUN1"}));
    // The header is row 1 and is not counted. The next row says ss:Index 3, so rows[0] stands for
    // row 2, rows[1] for row 3 and rows[2] for row 4.
    ASSERT_EQ(s.rows.size(), 3u);
    EXPECT_TRUE(s.rows[0].empty());   // row 2 was skipped by ss:Index
    // Blank rows keep their place, so the row with the 7 is found at 1 and not at 0.
    EXPECT_EQ(s.Cell(1, "Node").number, 7);
    EXPECT_TRUE(s.Cell(1, "ComPort").Empty());   // covered by the merge
    // The text is joined from three pieces, two inside formatting elements and one in a CDATA
    // section: "AT", "D1" and "<2>". As the merge takes columns 1 and 2, this cell falls in column
    // 3, which is Dial.
    EXPECT_EQ(s.Cell(1, "Dial").text, "ATD1<2>");
    // The stored value is a full timestamp dated 1899-12-31 and its style is "Short Time". The
    // cell must read as a time, with the date left out of the text.
    EXPECT_EQ(s.Cell(1, "SUN1").kind, Kind::Time);
    EXPECT_EQ(s.Cell(1, "SUN1").text, "06:05:00");
    // The cell is typed Boolean in the file. There is no check for a kind of its own: it reads as
    // a number.
    EXPECT_EQ(s.Cell(2, "Node").kind, Kind::Number);
    EXPECT_EQ(s.Cell(2, "ComPort").kind, Kind::Text);   // not a number after all
    EXPECT_EQ(s.Cell(2, "ComPort").text, "x");
    // This cell is reached by position because its column has an empty name. The text mixes a
    // hexadecimal and a decimal character reference with the five named entities of XML.
    EXPECT_EQ(s.rows[2][3].text, "a門禁&<>\"'");
    // A sheet element with no table in it still counts as a sheet, with its name and no rows.
    EXPECT_EQ(sheets[1].name, "Empty");
    EXPECT_TRUE(sheets[1].rows.empty());
}

TEST_F(WorkbookReadTest, MalformedFilesAreRefusedWhole)
{
    // head and end together form a complete workbook with one empty table, so what a case puts
    // around or between them is what makes it wrong.
    const std::string head = "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
                             "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\"><Worksheet ss:Name=\"S\"><Table>";
    const std::string end = "</Table></Worksheet></Workbook>";
    // The cases cover broken XML, such as a character reference to a surrogate (D800), and
    // well-formed XML that breaks the grid's rules: indexes that go back, start at zero or run too
    // far, and a merge that is too wide.
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"dtd", "<!DOCTYPE Workbook [<!ENTITY x \"y\">]>" + head + end},
        {"unclosed", head + "<Row><Cell>"},
        {"mismatched", head + "<Row></Cell>" + end},
        {"unknown entity", head + "<Row><Cell><Data ss:Type=\"String\">&x;</Data></Cell></Row>" + end},
        {"bad char ref", head + "<Row><Cell><Data ss:Type=\"String\">&#xD800;</Data></Cell></Row>" + end},
        {"row index backwards", head + "<Row ss:Index=\"3\"/><Row ss:Index=\"2\"/>" + end},
        {"row index too far", head + "<Row ss:Index=\"99999999\"/>" + end},
        {"cell index zero", head + "<Row><Cell ss:Index=\"0\"/></Row>" + end},
        {"merge too wide", head + "<Row><Cell ss:MergeAcross=\"99999\"/></Row>" + end},
        {"other root", "<html><body/></html>"},
        {"two roots", head + end + "<Workbook/>"},
        {"text outside", "x" + head + end},
        {"unterminated comment", head + "<!-- " + end},
        {"attribute without quotes", "<Workbook a=b/>"},
        {"nesting too deep", head + std::string(100 * 3, 'x') + end},
    };
    // A deep nest of elements: the reader stops at its depth bound.
    std::string deep = head;
    for (int i = 0; i < 200; ++i) deep += "<a>";
    // This replaces the bytes of the last entry by position, so "nesting too deep" must stay at
    // the end of the list. A new case goes before it.
    cases[std::size(cases) - 1].bytes = deep;
    for (const auto& c : cases) {
        std::vector<WorkbookSheet> sheets;
        // Each case overwrites the same file and starts with a new vector, so nothing carries over
        // from the one before. The case name is printed on failure because the bytes alone are
        // hard to tell apart.
        EXPECT_EQ(platform::ReadWorkbook(Write(c.bytes), sheets), WorkbookStatus::NotAWorkbook) << c.name;
    }
}

} // namespace
