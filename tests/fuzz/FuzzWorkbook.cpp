// A workbook file (this layer's SpreadsheetML or a binary .xls), every sheet read.
#include "platform/workbook/Workbook.h"
#include "tests/fuzz/FuzzTarget.h"

bool FuzzWorkbook(const std::uint8_t* data, std::size_t size)
{
    std::vector<platform::WorkbookSheet> sheets;
    return platform::ReadWorkbook(FuzzFile("book.xls", data, size), sheets) == platform::WorkbookStatus::Ok;
}
