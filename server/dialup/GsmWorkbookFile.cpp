/*
 * Carries cells both ways between GSM table rows, keyed by column name, and the sheets of the
 * platform's workbook layer. Create lays the rows out in column order and hands over one complete
 * sheet; ReadRows has the layer load the sheet first and then builds the rows from it. Date and
 * time cells arrive as text and pass through ParseWorkbookDateTime on the way in.
 */
#include "server/dialup/GsmWorkbookFile.h"

#include "platform/workbook/Workbook.h"

#include <charconv>

namespace {

bool Number(std::string_view s, std::size_t at, std::size_t digits, int& out)
{
    if (at + digits > s.size()) return false;
    const auto r = std::from_chars(s.data() + at, s.data() + at + digits, out);
    // from_chars stops at the first character that does not fit a number, so the end check refuses
    // a field such as "1:".
    return r.ec == std::errc() && r.ptr == s.data() + at + digits;
}

bool ParseTime(std::string_view s, GsmCellDateTime& out)
{
    return s.size() == 8 && s[2] == ':' && s[5] == ':' && Number(s, 0, 2, out.hour) && Number(s, 3, 2, out.minute) &&
           Number(s, 6, 2, out.second);
}

bool ParseDate(std::string_view s, GsmCellDateTime& out)
{
    return s.size() == 10 && s[4] == '-' && s[7] == '-' && Number(s, 0, 4, out.year) && Number(s, 5, 2, out.month) &&
           Number(s, 8, 2, out.day);
}

GsmCell FromWorkbook(const platform::WorkbookCell& c)
{
    using K = platform::WorkbookCell::Kind;
    GsmCellDateTime t;
    switch (c.kind) {
    case K::Empty: return {};
    case K::Text: return GsmCell::Text(c.text);
    case K::Number: return GsmCell::Number(c.number);
    case K::Date:
    case K::DateTime:
    case K::Time:
        // A value the layer could not decode is kept as its text, which never matches.
        return ParseWorkbookDateTime(c.text, t) ? GsmCell::DateTime(t) : GsmCell::Text(c.text);
    }
    return {};
}

platform::WorkbookCell ToWorkbook(const GsmCell& c)
{
    switch (c.kind) {
    case GsmCell::Kind::Text: return platform::WorkbookCell::Text(c.text);
    case GsmCell::Kind::Number: return platform::WorkbookCell::Number(c.number);
    // A date-time cell goes out empty, just as an Empty one does.
    case GsmCell::Kind::Empty:
    case GsmCell::Kind::DateTime: break;
    }
    return {};
}

} // namespace

bool ParseWorkbookDateTime(std::string_view text, GsmCellDateTime& out)
{
    // Parsing fills a local value, so out is untouched on failure. Fields the text lacks keep
    // their defaults: "14:30:00" gets the date 1899-12-30, and a date alone gets 00:00:00.
    GsmCellDateTime t;
    if (ParseTime(text, t)) {
        out = t;
        return true;
    }
    if (ParseDate(text, t) || (text.size() == 19 && text[10] == ' ' && ParseDate(text.substr(0, 10), t) &&
                               ParseTime(text.substr(11), t))) {
        out = t;
        return true;
    }
    return false;
}

bool GsmWorkbookFile::Create(const std::filesystem::path& path, std::string_view sheet,
                             const std::vector<Column>& columns, const std::vector<GsmRow>& rows)
{
    platform::WorkbookSheet out;
    out.name = std::string(sheet);
    for (const Column& c : columns) out.columns.push_back(c.name);
    for (const GsmRow& row : rows) {
        std::vector<platform::WorkbookCell> cells;
        for (const Column& c : columns) {
            // A column the row lacks still gets a cell; otherwise the later cells would shift
            // under the wrong header.
            const auto it = row.find(c.name);
            cells.push_back(it == row.end() ? platform::WorkbookCell{} : ToWorkbook(it->second));
        }
        out.rows.push_back(std::move(cells));
    }
    return platform::CreateWorkbook(path, out);
}

bool GsmWorkbookFile::ReadRows(const std::filesystem::path& path, std::string_view sheet, std::vector<GsmRow>& rows)
{
    platform::WorkbookSheet in;
    if (platform::ReadWorkbookSheet(path, sheet, in) != platform::WorkbookStatus::Ok) return false;
    for (std::size_t r = 0; r < in.rows.size(); ++r) {
        GsmRow row;
        // emplace keeps the first entry, so a second column whose name differs only in case adds
        // nothing.
        for (const std::string& column : in.columns)
            if (!column.empty()) row.emplace(column, FromWorkbook(in.Cell(r, column)));
        rows.push_back(std::move(row));
    }
    return true;
}
