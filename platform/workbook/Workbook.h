#pragma once
// The workbook layer: the stand-in for ODBC with its Excel driver. Tables are sheets of a
// workbook file whose first row holds the column names.
//
// Writing: workbooks are written as SpreadsheetML 2003 (XML that spreadsheet programs open as
// a workbook; every cell a String or Number value, never a formula, text escaped), so no text
// a caller passes can change what the file means. A row is appended to a workbook's last sheet
// in constant time: the file ends with a fixed tail naming that sheet, which the new row and
// the same tail overwrite in one write under an exclusive lock that every writer takes; a
// failed or short write is undone. A file that has to be rewritten (a sheet added, a binary
// workbook converted, a file that is no workbook replaced) is first copied beside itself as
// "<name>.kept-YYYYMMDD-hhmmss".
//
// Reading: both this layer's files and binary BIFF8 .xls workbooks as spreadsheet programs
// save them (through FreeXL). Inputs are untrusted: a file that does not parse is reported as
// NotAWorkbook, never half-read.
//
// Threads: any; concurrent writers of one file (threads or processes) exclude each other
// through the file lock, and every lock wait is bounded (WORKBOOK_LOCK_TIMEOUT).

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// How long a reader or writer waits for another writer's lock.
inline constexpr std::chrono::milliseconds WORKBOOK_LOCK_TIMEOUT{2000};
// Larger files are not read.
inline constexpr std::size_t WORKBOOK_MAX_BYTES = 256u << 20;

struct WorkbookCell {
    enum class Kind { Empty, Text, Number, Date, DateTime, Time };
    Kind kind = Kind::Empty;
    // Text as stored; a number as written; a date "YYYY-MM-DD", a date and time
    // "YYYY-MM-DD hh:mm:ss", a time of day "hh:mm:ss".
    std::string text;
    double number = 0;   // Number only

    static WorkbookCell Text(std::string value);
    static WorkbookCell Number(double value);
    bool Empty() const { return kind == Kind::Empty; }
};

struct WorkbookSheet {
    std::string name;
    std::vector<std::string> columns;              // the first row
    std::vector<std::vector<WorkbookCell>> rows;   // the rows below it; a row may be shorter

    // Position of the column with this name, compared without regard to ASCII case; -1 when none.
    int ColumnIndex(std::string_view column) const;
    // The cell of data row `row` (0 = the first below the names) in the named column; an empty
    // cell when either is missing.
    const WorkbookCell& Cell(std::size_t row, std::string_view column) const;
};

enum class WorkbookStatus {
    Ok,
    Missing,        // no such file
    NotAWorkbook,   // the file is neither form, or does not parse
    NoSheet,        // a workbook without the sheet asked for
    Failed,         // the file could not be read or written
};

// What EnsureWorkbookSheet found and did.
enum class WorkbookEnsure {
    Present,      // the workbook has the sheet: nothing written
    Created,      // no file: a new workbook with the sheet
    SheetAdded,   // a workbook without the sheet: the sheet added as the last one
    Converted,    // a binary workbook: rewritten in this layer's form, the sheet added if missing
    Replaced,     // not a workbook: kept aside, a new workbook made
    Failed,       // nothing usable (the file could not be read, kept aside or written)
};

// Excel's rule: 1 to 31 characters, none of : \ / ? * [ ], no leading or trailing apostrophe.
bool IsValidSheetName(std::string_view name);

// Reads every sheet of a workbook in either form.
WorkbookStatus ReadWorkbook(const std::filesystem::path& path, std::vector<WorkbookSheet>& sheets);
// Reads one sheet, named without regard to ASCII case.
WorkbookStatus ReadWorkbookSheet(const std::filesystem::path& path, std::string_view sheet, WorkbookSheet& out);

// Makes a new workbook holding `sheet` (its columns as the first row, then its rows). False
// when the file exists already or cannot be written; a file is never left half-made.
bool CreateWorkbook(const std::filesystem::path& path, const WorkbookSheet& sheet);

// Makes sure the workbook at `path` exists and has `sheet`; a new sheet gets `columns` as its
// first row. See WorkbookEnsure; when something was kept aside, keptAside names the copy.
WorkbookEnsure EnsureWorkbookSheet(const std::filesystem::path& path, std::string_view sheet,
                                   const std::vector<std::string>& columns, std::filesystem::path* keptAside = nullptr);

// Appends one row to `sheet` of an existing workbook of this layer, in constant time when it is
// the last sheet (as it is in the files this layer makes); otherwise the workbook is rewritten
// once with the sheet moved last. True when the whole row is in the file.
bool AppendWorkbookRow(const std::filesystem::path& path, std::string_view sheet,
                       const std::vector<WorkbookCell>& cells);

} // namespace platform
