#pragma once
// GsmWorkbook over the workbook layer (platform/workbook/Workbook.h): GSMTable.xls in the layer's own
// SpreadsheetML form or as a binary .xls a spreadsheet program has saved. Column types are
// kept by the cells themselves (the layer writes text and numbers); dates, date-times and
// times the layer has decoded become GsmCell date-times.

#include "server/dialup/GsmWorkbook.h"

class GsmWorkbookFile final : public GsmWorkbook {
public:
    bool Create(const std::filesystem::path& path, std::string_view sheet, const std::vector<Column>& columns,
                const std::vector<GsmRow>& rows) override;
    bool ReadRows(const std::filesystem::path& path, std::string_view sheet, std::vector<GsmRow>& rows) override;
};

// A decoded cell text of the layer ("YYYY-MM-DD", "YYYY-MM-DD hh:mm:ss", "hh:mm:ss") as a
// date-time; false when it is neither form.
bool ParseWorkbookDateTime(std::string_view text, GsmCellDateTime& out);
