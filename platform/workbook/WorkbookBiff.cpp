// Reading binary .xls workbooks (BIFF8 in a compound file) through FreeXL, which hands texts
// over as UTF-8 and dates and times as text.

#include "platform/workbook/detail/WorkbookFormat.h"

#include <freexl.h>

namespace platform::detail {

namespace {

constexpr std::string_view COMPOUND_FILE_SIGNATURE = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";

// Closes a FreeXL handle when it goes (FreeXL wants its close also after a failed open).
struct FreeXlHandle {
    // Stays null until freexl_open sets it, and the destructor then has nothing to close.
    const void* handle = nullptr;
    ~FreeXlHandle()
    {
        if (handle) freexl_close(handle);
    }
};

WorkbookCell CellOf(const FreeXL_CellValue& v)
{
    using Kind = WorkbookCell::Kind;
    WorkbookCell c;
    // Cell types without a case here, empty cells among them, leave the cell as Kind::Empty.
    switch (v.type) {
    case FREEXL_CELL_INT:
        c = WorkbookCell::Number(v.value.int_value);
        break;
    case FREEXL_CELL_DOUBLE:
        c = WorkbookCell::Number(v.value.double_value);
        break;
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
        // A std::string cannot be built from a null pointer, so a missing text becomes an empty
        // one of kind Text.
        c = WorkbookCell::Text(v.value.text_value ? v.value.text_value : "");
        break;
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME:
        c.kind = v.type == FREEXL_CELL_DATE ? Kind::Date : v.type == FREEXL_CELL_TIME ? Kind::Time : Kind::DateTime;
        c.text = v.value.text_value ? v.value.text_value : "";
        break;
    default:
        break;
    }
    return c;
}

} // namespace

// Other kinds of documents use the same container, so a match only makes the file worth opening as
// a workbook.
bool HasBiffSignature(std::string_view head)
{
    // substr stops at the end of a shorter head, which then compares unequal, so files of a few
    // bytes or none need no check of their own.
    return head.substr(0, COMPOUND_FILE_SIGNATURE.size()) == COMPOUND_FILE_SIGNATURE;
}

// Reads all sheets or reports failure: the result is built in a local vector, and the caller's
// `sheets` is left untouched unless every cell was read. Names and texts are copied into strings
// because FreeXL's pointers do not outlive the handle, which closes on return.
WorkbookStatus ReadBiffWorkbook(const std::filesystem::path& path, std::vector<WorkbookSheet>& sheets)
{
    FreeXlHandle xls;
    if (freexl_open(path.c_str(), &xls.handle) != FREEXL_OK) return WorkbookStatus::NotAWorkbook;
    unsigned int count = 0;
    unsigned int password = 0;
    if (freexl_get_info(xls.handle, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK ||
        freexl_get_info(xls.handle, FREEXL_BIFF_PASSWORD, &password) != FREEXL_OK)
        return WorkbookStatus::NotAWorkbook;
    // A password-protected workbook opens, but its contents cannot be read properly, so it is
    // refused as a whole.
    if (password == FREEXL_BIFF_OBFUSCATED) return WorkbookStatus::NotAWorkbook;

    std::vector<WorkbookSheet> out;
    for (unsigned int s = 0; s < count; ++s) {
        const auto index = static_cast<unsigned short>(s);
        const char* name = nullptr;
        unsigned int rows = 0;
        unsigned short columns = 0;
        // The sheet has to be selected before its dimensions and cells are asked for, since those
        // calls act on the active worksheet.
        if (freexl_get_worksheet_name(xls.handle, index, &name) != FREEXL_OK ||
            freexl_select_active_worksheet(xls.handle, index) != FREEXL_OK ||
            freexl_worksheet_dimensions(xls.handle, &rows, &columns) != FREEXL_OK)
            return WorkbookStatus::NotAWorkbook;
        WorkbookSheet sheet;
        sheet.name = name ? name : "";
        for (unsigned int r = 0; r < rows; ++r) {
            std::vector<WorkbookCell> cells;
            for (unsigned short c = 0; c < columns; ++c) {
                FreeXL_CellValue v{};
                if (freexl_get_cell_value(xls.handle, r, c, &v) != FREEXL_OK) return WorkbookStatus::NotAWorkbook;
                // Empty cells are stored at first to keep column positions, and only those at the
                // end are then cut: "a", empty, "b", empty, empty becomes three cells.
                cells.push_back(CellOf(v));
            }
            while (!cells.empty() && cells.back().Empty()) cells.pop_back();
            if (r == 0) {
                // An empty cell between two names gives an empty name, so later names still line
                // up with their cells.
                for (const auto& c : cells) sheet.columns.push_back(c.text);
            } else {
                // A row with nothing in it is kept as a row of no cells, so the file's row r stays
                // at rows[r - 1].
                sheet.rows.push_back(std::move(cells));
            }
        }
        out.push_back(std::move(sheet));
    }
    sheets = std::move(out);
    return WorkbookStatus::Ok;
}

} // namespace platform::detail
