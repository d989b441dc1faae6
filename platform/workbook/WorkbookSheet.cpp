// The workbook layer's values: cells, sheets, sheet names; and its UTF-8 helpers.

#include "platform/workbook/Workbook.h"
#include "platform/workbook/detail/WorkbookFormat.h"

#include <array>
#include <charconv>

namespace platform {

WorkbookCell WorkbookCell::Text(std::string value)
{
    WorkbookCell c;
    c.kind = Kind::Text;
    c.text = std::move(value);
    return c;
}

WorkbookCell WorkbookCell::Number(double value)
{
    WorkbookCell c;
    c.kind = Kind::Number;
    c.number = value;
    // The shortest form of a double takes at most 24 characters, so the buffer cannot run out and
    // r.ec needs no check. to_chars writes no NUL, hence the assign up to r.ptr.
    std::array<char, 32> buf{};
    // The shortest text that reads back as the same value, independent of the locale.
    const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), value);
    c.text.assign(buf.data(), r.ptr);
    return c;
}

int WorkbookSheet::ColumnIndex(std::string_view column) const
{
    // With duplicate column names the first one wins.
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (detail::SameName(columns[i], column)) return static_cast<int>(i);
    return -1;
}

const WorkbookCell& WorkbookSheet::Cell(std::size_t row, std::string_view column) const
{
    // Static because a reference to it is returned. An unknown column, a row past the end and a
    // row shorter than the header all give this cell, so callers need no bounds checks.
    static const WorkbookCell empty;
    const int c = ColumnIndex(column);
    if (c < 0 || row >= rows.size() || static_cast<std::size_t>(c) >= rows[row].size()) return empty;
    return rows[row][static_cast<std::size_t>(c)];
}

bool IsValidSheetName(std::string_view name)
{
    constexpr std::size_t MAX_CHARS = 31;
    if (name.empty() || name.front() == '\'' || name.back() == '\'') return false;
    // Counts code points, not bytes: 31 two-byte letters fill 62 bytes and still pass.
    std::size_t chars = 0;
    for (std::size_t i = 0; i < name.size();) {
        const std::size_t at = i;
        const char32_t c = detail::NextCodePoint(name, i);
        // NextCodePoint returns U+FFFD both for a bad byte and for a correctly encoded U+FFFD;
        // only the three source bytes tell them apart.
        if (c == U'\uFFFD' && name.substr(at, 3) != "\xEF\xBF\xBD") return false;   // malformed UTF-8
        if (c < 0x20 || c == ':' || c == '\\' || c == '/' || c == '?' || c == '*' || c == '[' || c == ']')
            return false;
        if (++chars > MAX_CHARS) return false;
    }
    return true;
}

} // namespace platform

namespace platform::detail {

// Folds only A to Z. Other bytes must match exactly, so accented letters that differ in case are
// different names.
bool SameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// Needs i < s.size(). Each call moves i forward, by one byte on malformed input, so a loop over
// the string ends and picks up again at the next byte.
char32_t NextCodePoint(std::string_view s, std::size_t& i)
{
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    std::size_t len = 0;
    char32_t c = 0;
    // The smallest value that needs this length. C0 80 decodes to 0, below 0x80, and is refused as
    // overlong.
    char32_t min = 0;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2;
        c = b0 & 0x1F;
        min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3;
        c = b0 & 0x0F;
        min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4;
        c = b0 & 0x07;
        min = 0x10000;
    } else {
        ++i;
        return U'\uFFFD';
    }
    if (i + len > s.size()) {
        ++i;
        return U'\uFFFD';
    }
    for (std::size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return U'\uFFFD';
        }
        c = (c << 6) | (b & 0x3F);
    }
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        ++i;
        return U'\uFFFD';
    }
    i += len;
    return c;
}

// Does not check c; Decode refuses surrogates and values above 0x10FFFF before calling. U+20AC
// takes the three-byte branch: E2, 82, AC.
void AppendUtf8(std::string& out, char32_t c)
{
    auto put = [&out](unsigned v) { out.push_back(static_cast<char>(v)); };
    if (c < 0x80) {
        put(c);
    } else if (c < 0x800) {
        put(0xC0 | (c >> 6));
        put(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        put(0xE0 | (c >> 12));
        put(0x80 | ((c >> 6) & 0x3F));
        put(0x80 | (c & 0x3F));
    } else {
        put(0xF0 | (c >> 18));
        put(0x80 | ((c >> 12) & 0x3F));
        put(0x80 | ((c >> 6) & 0x3F));
        put(0x80 | (c & 0x3F));
    }
}

} // namespace platform::detail
