// Writing SpreadsheetML 2003. Every value goes into a Data element as text with its type
// (String, Number, DateTime); nothing is ever written as a formula or as markup.

#include "platform/workbook/detail/WorkbookFormat.h"

namespace platform::detail {

namespace {

constexpr std::string_view HEAD =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<?mso-application progid=\"Excel.Sheet\"?>\n"
    "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\"\n"
    " xmlns:o=\"urn:schemas-microsoft-com:office:office\"\n"
    " xmlns:x=\"urn:schemas-microsoft-com:office:excel\"\n"
    " xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\"\n"
    " xmlns:html=\"http://www.w3.org/TR/REC-html40\">\n"
    " <Styles>\n"
    "  <Style ss:ID=\"pDate\"><NumberFormat ss:Format=\"Short Date\"/></Style>\n"
    "  <Style ss:ID=\"pDateTime\"><NumberFormat ss:Format=\"General Date\"/></Style>\n"
    "  <Style ss:ID=\"pTime\"><NumberFormat ss:Format=\"Long Time\"/></Style>\n"
    " </Styles>\n";
constexpr std::string_view SHEET_END = "  </Table>\n </Worksheet>\n";
// The last sheet's name follows this in a comment, '-' and '%' written as %2D and %25 so the
// comment can never end early.
constexpr std::string_view TAIL_MARK = " <!-- last sheet: ";
constexpr std::string_view TAIL_END = " -->\n</Workbook>\n";

// Text as XML character data: markup characters as references, line ends as character
// references (so they survive attribute and line-end normalisation), and every character XML
// cannot carry (malformed UTF-8, control characters) as U+FFFD.
void AppendEscaped(std::string& out, std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        const char32_t c = NextCodePoint(text, i);
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        case '\r': out += "&#13;"; break;
        case '\n': out += "&#10;"; break;
        case '\t': out += "&#9;"; break;
        default:
            if (c < 0x20 || c == 0xFFFE || c == 0xFFFF) AppendUtf8(out, U'\uFFFD');
            else AppendUtf8(out, c);
        }
    }
}

bool Digits(std::string_view s, std::size_t at, std::size_t n)
{
    if (at + n > s.size()) return false;
    for (std::size_t k = at; k < at + n; ++k)
        if (s[k] < '0' || s[k] > '9') return false;
    return true;
}

// The DateTime value of a date, date-and-time or time text; empty when the text is not in
// the form WorkbookCell names.
std::string DateTimeValue(const WorkbookCell& c)
{
    const std::string_view t = c.text;
    auto isDate = [&](std::size_t at) {
        return Digits(t, at, 4) && t[at + 4] == '-' && Digits(t, at + 5, 2) && t[at + 7] == '-' && Digits(t, at + 8, 2);
    };
    auto isTime = [&](std::size_t at) {
        return Digits(t, at, 2) && t[at + 2] == ':' && Digits(t, at + 3, 2) && t[at + 5] == ':' && Digits(t, at + 6, 2);
    };
    switch (c.kind) {
    case WorkbookCell::Kind::Date:
        if (t.size() == 10 && isDate(0)) return std::string(t) + "T00:00:00.000";
        break;
    case WorkbookCell::Kind::DateTime:
        if (t.size() == 19 && isDate(0) && t[10] == ' ' && isTime(11))
            return std::string(t.substr(0, 10)) + "T" + std::string(t.substr(11)) + ".000";
        break;
    case WorkbookCell::Kind::Time:
        if (t.size() == 8 && isTime(0)) return "1899-12-31T" + std::string(t) + ".000";
        break;
    default: break;
    }
    return {};
}

void AppendCell(std::string& out, const WorkbookCell& c)
{
    using Kind = WorkbookCell::Kind;
    if (c.kind == Kind::Empty) {
        out += "<Cell/>";
        return;
    }
    if (c.kind == Kind::Number) {
        out += "<Cell><Data ss:Type=\"Number\">";
        AppendEscaped(out, c.text);
        out += "</Data></Cell>";
        return;
    }
    const std::string when = DateTimeValue(c);
    if (!when.empty()) {
        out += c.kind == Kind::Date ? "<Cell ss:StyleID=\"pDate\">"
               : c.kind == Kind::Time ? "<Cell ss:StyleID=\"pTime\">"
                                      : "<Cell ss:StyleID=\"pDateTime\">";
        out += "<Data ss:Type=\"DateTime\">" + when + "</Data></Cell>";
        return;
    }
    out += "<Cell><Data ss:Type=\"String\">";
    AppendEscaped(out, c.text);
    out += "</Data></Cell>";
}

} // namespace

std::string WorkbookRowXml(const std::vector<WorkbookCell>& cells)
{
    std::string out = "   <Row>";
    for (const auto& c : cells) AppendCell(out, c);
    out += "</Row>\n";
    return out;
}

std::string WorkbookTail(std::string_view lastSheet)
{
    std::string out(SHEET_END);
    out += TAIL_MARK;
    for (const char ch : lastSheet) {
        if (ch == '-') out += "%2D";
        else if (ch == '%') out += "%25";
        else out += ch;
    }
    out += TAIL_END;
    return out;
}

bool IsWorkbookTail(std::string_view bytes, std::string_view sheet)
{
    return SameName(bytes, WorkbookTail(sheet));
}

std::string SerializeWorkbook(const std::vector<WorkbookSheet>& sheets)
{
    std::string out(HEAD);
    for (std::size_t s = 0; s < sheets.size(); ++s) {
        const WorkbookSheet& sheet = sheets[s];
        out += " <Worksheet ss:Name=\"";
        AppendEscaped(out, sheet.name);
        out += "\">\n  <Table>\n";
        std::vector<WorkbookCell> names;
        for (const auto& c : sheet.columns) names.push_back(WorkbookCell::Text(c));
        out += WorkbookRowXml(names);
        for (const auto& row : sheet.rows) out += WorkbookRowXml(row);
        if (s + 1 < sheets.size()) out += SHEET_END;
        else out += WorkbookTail(sheet.name);
    }
    if (sheets.empty()) out += "</Workbook>\n";
    return out;
}

} // namespace platform::detail
