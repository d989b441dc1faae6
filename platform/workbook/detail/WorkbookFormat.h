#pragma once
// The two file forms behind platform/workbook/Workbook.h: SpreadsheetML 2003 text (written and read
// here) and binary BIFF8 (read through FreeXL). Pure functions of bytes, except the BIFF8
// reader, which FreeXL runs on a path.

#include "platform/workbook/Workbook.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace platform::detail {

// A whole workbook: the sheets in order, each with its columns as the first row; the file
// ends with the tail of the last sheet.
std::string SerializeWorkbook(const std::vector<WorkbookSheet>& sheets);
// One <Row> line.
std::string WorkbookRowXml(const std::vector<WorkbookCell>& cells);
// The bytes every file of this layer ends with, naming its last sheet.
std::string WorkbookTail(std::string_view lastSheet);
// True when `bytes` is the tail of a sheet of this name (ASCII case ignored); `bytes` must be
// as long as WorkbookTail(sheet).
bool IsWorkbookTail(std::string_view bytes, std::string_view sheet);

// Parses SpreadsheetML text. NotAWorkbook when it is not well-formed (a DTD is refused too)
// or its root is not a Workbook.
WorkbookStatus ParseWorkbookXml(std::string_view doc, std::vector<WorkbookSheet>& sheets);

// The first bytes of a compound file (the container of BIFF8 workbooks).
bool HasBiffSignature(std::string_view head);
// Reads a BIFF8 workbook through FreeXL.
WorkbookStatus ReadBiffWorkbook(const std::filesystem::path& path, std::vector<WorkbookSheet>& sheets);

// ASCII case-insensitive equality.
bool SameName(std::string_view a, std::string_view b);

} // namespace platform::detail

namespace platform::detail {

// Decodes the UTF-8 sequence at s[i], advancing i past it; U+FFFD (advancing one byte) for a
// malformed or overlong sequence or a surrogate.
char32_t NextCodePoint(std::string_view s, std::size_t& i);
void AppendUtf8(std::string& out, char32_t c);

} // namespace platform::detail
