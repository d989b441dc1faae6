/*
 * Makes the GSM table workbook when there is none and turns its rows into channel settings.
 * Loading first picks the rows with a usable node number and sorts them by node, then applies them
 * one by one: port, dial command, and 42 dial times that GsmDialMinute reads from the cells.
 * DialColumn builds the dial time column names for both creating and loading, so the two agree.
 * The channels must have been reset beforehand, since rows with port 0 are passed over without
 * clearing anything.
 */
#include "server/dialup/GsmTable.h"

#include "server/dialup/DialString.h"
#include "server/dialup/GsmTimeCell.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <optional>

namespace {

constexpr const char* DAYS[GSM_DAYS] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};
// Columns SUN1 .. SUN5 were made as TIME columns, the rest as DATETIME.
constexpr int TIME_COLUMNS = 5;
constexpr int MAX_NODE = 255;
constexpr int MAX_PORT = 255;
// The sheet's first row holds the column names.
constexpr std::size_t FIRST_DATA_ROW = 2;

std::string DialColumn(int day, int slot)
{
    return std::string(DAYS[day]) + static_cast<char>('1' + slot);
}

const GsmCell& CellOf(const GsmRow& row, std::string_view column)
{
    // Static, because the reference handed out must outlive this call; a missing column thus reads
    // as an empty cell.
    static const GsmCell empty;
    const auto it = row.find(column);
    return it == row.end() ? empty : it->second;
}

// A whole number from a number or a text cell; nullopt for an empty cell or anything else.
std::optional<long> WholeNumber(const GsmCell& cell)
{
    if (cell.kind == GsmCell::Kind::Number) {
        // The range is checked before the cast below, since converting a double that does not fit
        // in long is undefined.
        if (!std::isfinite(cell.number) || std::fabs(cell.number) > 1e9) return std::nullopt;
        const double r = std::round(cell.number);
        if (std::fabs(cell.number - r) > 1e-9) return std::nullopt;
        return static_cast<long>(r);
    }
    if (cell.kind != GsmCell::Kind::Text) return std::nullopt;
    std::string_view s = cell.text;
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    long v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole trimmed text must be consumed: "12" gives 12, but "12a" and "1.5" are refused.
    if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
    return v;
}

bool IsEmptyCell(const GsmCell& cell)
{
    if (cell.kind == GsmCell::Kind::Empty) return true;
    if (cell.kind != GsmCell::Kind::Text) return false;
    return std::all_of(cell.text.begin(), cell.text.end(), [](char c) { return c == ' ' || c == '\t'; });
}

} // namespace

bool ColumnNameLess::operator()(std::string_view a, std::string_view b) const
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::toupper(static_cast<unsigned char>(x)) < std::toupper(static_cast<unsigned char>(y));
    });
}

const std::vector<GsmWorkbook::Column>& GsmTableColumns()
{
    static const std::vector<GsmWorkbook::Column> columns = [] {
        std::vector<GsmWorkbook::Column> c = {{"Node", GsmWorkbook::ColumnType::Number},
                                              {"ComPort", GsmWorkbook::ColumnType::Number},
                                              {"Dial", GsmWorkbook::ColumnType::Text}};
        for (int day = 0; day < GSM_DAYS; ++day)
            for (int slot = 0; slot < GSM_SLOTS; ++slot) {
                const bool time = day == 0 && slot < TIME_COLUMNS;
                c.push_back({DialColumn(day, slot),
                             time ? GsmWorkbook::ColumnType::Time : GsmWorkbook::ColumnType::DateTime});
            }
        return c;
    }();
    return columns;
}

int CreateGsmTableFile(GsmWorkbook& workbook, const std::filesystem::path& path)
{
    std::error_code ec;
    // exists is false for a link whose target is gone, so the link itself is tested too and
    // nothing is created through it.
    if (std::filesystem::exists(path, ec) || std::filesystem::is_symlink(path, ec)) return 1;
    std::vector<GsmRow> rows;
    for (int node = 1; node <= GSM_TABLE_INITIAL_ROWS; ++node) {
        GsmRow row;
        row["Node"] = GsmCell::Number(node);
        row["ComPort"] = GsmCell::Number(0);
        row["Dial"] = GsmCell::Text("");
        rows.push_back(std::move(row));
    }
    return workbook.Create(path, GSM_TABLE_SHEET, GsmTableColumns(), rows) ? 1 : 0;
}

int LoadGsmTable(GsmWorkbook& workbook, const std::filesystem::path& path, GsmChannels& channels,
                 std::vector<std::string>* refusals)
{
    std::vector<GsmRow> rows;
    const bool whole = workbook.ReadRows(path, GSM_TABLE_SHEET, rows);

    struct Keyed {
        long node;
        const GsmRow* row;
        std::size_t sheetRow;
    };
    // Each entry points into rows, which must not be changed from here on.
    std::vector<Keyed> ordered;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto node = WholeNumber(CellOf(rows[i], "Node"));
        if (!node || *node < 0 || *node > MAX_NODE) continue;
        ordered.push_back({*node, &rows[i], i + FIRST_DATA_ROW});
    }
    // Stable, so rows for the same node keep their sheet order and the last one with a valid port
    // other than 0 prevails.
    std::stable_sort(ordered.begin(), ordered.end(), [](const Keyed& a, const Keyed& b) { return a.node < b.node; });

    for (const Keyed& k : ordered) {
        const GsmCell& portCell = CellOf(*k.row, "ComPort");
        long port = 0;
        if (!IsEmptyCell(portCell)) {
            const auto p = WholeNumber(portCell);
            if (!p || *p < 0 || *p > MAX_PORT) continue;
            port = *p;
        }
        if (port == 0) continue;

        CGsmChannel& ch = channels.Channel(static_cast<std::uint8_t>(k.node));
        ch.SetModem(static_cast<std::int32_t>(port), static_cast<std::int32_t>(k.node));
        const GsmCell& dial = CellOf(*k.row, "Dial");
        // A Dial cell that holds a number instead of text is treated as empty: the node gets no
        // port, and no refusal line is written.
        const std::string text = dial.kind == GsmCell::Kind::Text ? dial.text : std::string();
        // What is sent to the modem unchanged must be one dial command and nothing else.
        const std::string_view fault = text.empty() ? std::string_view() : GsmDialCommandFault(text);
        if (text.empty() || !fault.empty()) {
            // Takes back the port set above; this also drops a port that an earlier row gave the
            // same node.
            ch.SetModem(0, static_cast<std::int32_t>(k.node));
            if (refusals && !fault.empty())
                refusals->push_back("GSMTable row " + std::to_string(k.sheetRow) + ", node " + std::to_string(k.node) +
                                    ": Dial refused (" + std::string(fault) + "); the node is no GSM node");
            continue;
        }
        ch.SetDialText(text);
        // Days count from 0 in the column names and from 1 in the schedule: MON2 is day 1, slot 1
        // here and goes to index (2 - 1) * 6 + 1 = 7 of the channel's dial times.
        for (int day = 0; day < GSM_DAYS; ++day)
            for (int slot = 0; slot < GSM_SLOTS; ++slot)
                ch.SetDialTime(GsmDialTimeIndex(day + 1, slot), GsmDialMinute(CellOf(*k.row, DialColumn(day, slot))));
    }
    return whole ? 1 : 0;
}
