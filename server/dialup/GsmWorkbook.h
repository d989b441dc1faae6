#pragma once
// The workbook GSMTable.xls as the GSM table sees it: rows of cells by column name. The
// workbook layer (SpreadsheetML written by us, BIFF8 .xls as spreadsheet programs save it)
// is reached through this interface; tests use a fake. A cell holds what the spreadsheet
// stored: nothing, text, a number (times as the fraction of a day, date-times as days since
// 1899-12-30 with the time as the fraction) or a date-time the layer has already decoded.

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

struct GsmCellDateTime {
    int year = 1899, month = 12, day = 30;
    int hour = 0, minute = 0, second = 0;
};

struct GsmCell {
    enum class Kind { Empty, Text, Number, DateTime };
    Kind kind = Kind::Empty;
    std::string text;           // Text: as stored (UTF-8)
    double number = 0;          // Number
    GsmCellDateTime dateTime;   // DateTime

    static GsmCell Text(std::string s) { return {Kind::Text, std::move(s), 0, {}}; }
    static GsmCell Number(double v) { return {Kind::Number, {}, v, {}}; }
    static GsmCell DateTime(const GsmCellDateTime& t) { return {Kind::DateTime, {}, 0, t}; }
};

// Column names compare without case, as the database driver does.
struct ColumnNameLess {
    bool operator()(std::string_view a, std::string_view b) const;
    using is_transparent = void;
};
using GsmRow = std::map<std::string, GsmCell, ColumnNameLess>;

class GsmWorkbook {
public:
    enum class ColumnType { Number, Text, Time, DateTime };
    struct Column {
        std::string name;
        ColumnType type;
    };

    virtual ~GsmWorkbook() = default;
    // Writes a new workbook at `path` with one sheet named `sheet`: a header row of the
    // columns, then the rows (a column missing from a row is an empty cell). False on any
    // error. Called once at the first engine start, user-interface thread.
    virtual bool Create(const std::filesystem::path& path, std::string_view sheet, const std::vector<Column>& columns,
                        const std::vector<GsmRow>& rows) = 0;
    // Reads the rows of `sheet` from first to last, read-only. False when the workbook or the
    // sheet cannot be read or a row is damaged; the rows read before stay in `rows`.
    virtual bool ReadRows(const std::filesystem::path& path, std::string_view sheet, std::vector<GsmRow>& rows) = 0;
};
