// Reading SpreadsheetML 2003: Workbook / Worksheet ss:Name / Table / Row / Cell / Data, with
// the ss:Index of rows and cells and ss:MergeAcross. Everything else (styles, options,
// formatting inside a Data element) is skipped. A small strict scanner: no DTD, no external
// anything, bounded nesting and sizes, so a hostile file can only fail.

#include "platform/workbook/detail/WorkbookFormat.h"

#include <charconv>
#include <optional>

namespace platform::detail {

namespace {

// Bounds the stack of open elements, unknown ones included.
constexpr std::size_t MAX_DEPTH = 64;
constexpr long MAX_ROWS = 1048576;
constexpr long MAX_COLUMNS = 16384;
// Nesting of the elements read: Workbook / Worksheet / Table / Row / Cell / Data.
constexpr std::size_t SHEET_DEPTH = 1;
// A depth is the number of elements already open when the start tag arrives: a Row comes inside
// Workbook, Worksheet and Table, so 3.
constexpr std::size_t ROW_DEPTH = 3;
constexpr std::size_t CELL_DEPTH = 4;
constexpr std::size_t DATA_DEPTH = 5;

// Only for values known to be non-negative; the -1 that means "no row" or "no cell" would turn
// into a huge index.
std::size_t Pos(long v) { return static_cast<std::size_t>(v); }

struct Attribute {
    // A view into the document, so the document must outlive the tag. The value is a copy, since
    // decoding can change it.
    std::string_view name;   // local name, without prefix
    std::string value;       // decoded
};

struct Tag {
    std::string_view name;   // local name
    bool end = false;
    bool selfClosing = false;
    std::vector<Attribute> attributes;

    // The first attribute with this local name wins. The pointer holds until the tag is filled
    // again.
    const std::string* Attr(std::string_view local) const
    {
        for (const auto& a : attributes)
            if (a.name == local) return &a.value;
        return nullptr;
    }
};

// The prefix is dropped without being resolved to a namespace: ss:Name and Name are the same here.
std::string_view LocalName(std::string_view qname)
{
    const auto colon = qname.find(':');
    return colon == std::string_view::npos ? qname : qname.substr(colon + 1);
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsNameChar(char c) { return !IsSpace(c) && c != '=' && c != '>' && c != '/' && c != '<' && c != '"' && c != '\''; }

// Appends the decoded text of s (character data or an attribute value); false on a bad
// reference. Raw CR LF and CR become LF, as XML reads them.
bool Decode(std::string_view s, std::string& out)
{
    for (std::size_t i = 0; i < s.size();) {
        const char c = s[i];
        if (c == '\r') {
            out += '\n';
            i += (i + 1 < s.size() && s[i + 1] == '\n') ? 2 : 1;
            continue;
        }
        if (c != '&') {
            out += c;
            ++i;
            continue;
        }
        const auto semi = s.find(';', i);
        // At most 11 characters may stand between '&' and ';', so a bare ampersand in running text
        // fails unless a semicolon follows closely.
        if (semi == std::string_view::npos || semi - i > 12) return false;
        const std::string_view ref = s.substr(i + 1, semi - i - 1);
        i = semi + 1;
        if (ref == "lt") out += '<';
        else if (ref == "gt") out += '>';
        else if (ref == "amp") out += '&';
        else if (ref == "quot") out += '"';
        else if (ref == "apos") out += '\'';
        else if (ref.size() > 1 && ref[0] == '#') {
            // &#x41; and &#65; both give 'A'. The r.ptr test below refuses leftovers, as in
            // &#65z;.
            const bool hex = ref[1] == 'x';
            const std::string_view digits = ref.substr(hex ? 2 : 1);
            unsigned long v = 0;
            const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), v, hex ? 16 : 10);
            if (digits.empty() || r.ec != std::errc{} || r.ptr != digits.data() + digits.size()) return false;
            if (v == 0 || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return false;
            AppendUtf8(out, static_cast<char32_t>(v));
        } else {
            return false;
        }
    }
    return true;
}

// Walks the document once with a single position. Next fills either the tag or the text, as its
// result says, and leaves the other as it was.
class Scanner {
public:
    explicit Scanner(std::string_view doc) : s_(doc) {}

    enum class Kind { Tag, Text, End, Error };

    // The next tag or run of text; comments and processing instructions are skipped.
    Kind Next(Tag& tag, std::string& text)
    {
        for (;;) {
            if (i_ >= s_.size()) return Kind::End;
            if (s_[i_] != '<') {
                const auto lt = s_.find('<', i_);
                const auto end = lt == std::string_view::npos ? s_.size() : lt;
                text.clear();
                // A run ends at the next '<', so a comment or CDATA section inside a value splits
                // it into several Text results, which the caller has to join.
                const bool ok = Decode(s_.substr(i_, end - i_), text);
                i_ = end;
                return ok ? Kind::Text : Kind::Error;
            }
            // Comments have to be tried before the "<!" test below, which would refuse them.
            int skipped = Skip("<!--", "-->");
            if (skipped == 0) skipped = Skip("<?", "?>");
            if (skipped < 0) return Kind::Error;
            if (skipped > 0) continue;
            if (s_.compare(i_, 9, "<![CDATA[") == 0) {
                const auto end = s_.find("]]>", i_ + 9);
                if (end == std::string_view::npos) return Kind::Error;
                // CDATA is taken as it stands: references and line ends are not decoded.
                text.assign(s_.substr(i_ + 9, end - i_ - 9));
                i_ = end + 3;
                return Kind::Text;
            }
            if (s_.compare(i_, 2, "<!") == 0) return Kind::Error;   // DOCTYPE and the like
            return ReadTag(tag) ? Kind::Tag : Kind::Error;
        }
    }

private:
    // Skips a construct from `open` to `close`: 1 when skipped, 0 when it is not here, -1 when
    // it never ends.
    int Skip(std::string_view open, std::string_view close)
    {
        if (s_.compare(i_, open.size(), open) != 0) return 0;
        const auto end = s_.find(close, i_ + open.size());
        if (end == std::string_view::npos) return -1;
        i_ = end + close.size();
        return 1;
    }

    void Spaces()
    {
        while (i_ < s_.size() && IsSpace(s_[i_])) ++i_;
    }

    std::string_view Name()
    {
        const auto start = i_;
        while (i_ < s_.size() && IsNameChar(s_[i_])) ++i_;
        return s_.substr(start, i_ - start);
    }

    bool ReadTag(Tag& tag)
    {
        // Drops the attributes and flags of the previous tag, since the caller reuses one object.
        tag = Tag{};
        ++i_;   // '<'
        if (i_ < s_.size() && s_[i_] == '/') {
            tag.end = true;
            ++i_;
        }
        const auto qname = Name();
        if (qname.empty()) return false;
        tag.name = LocalName(qname);
        for (;;) {
            Spaces();
            if (i_ >= s_.size()) return false;
            if (s_[i_] == '>') {
                ++i_;
                return true;
            }
            if (s_[i_] == '/' && !tag.end) {
                if (i_ + 1 >= s_.size() || s_[i_ + 1] != '>') return false;
                tag.selfClosing = true;
                i_ += 2;
                return true;
            }
            // An end tag may have spaces after its name but nothing else.
            if (tag.end) return false;
            const auto aname = Name();
            Spaces();
            if (aname.empty() || i_ >= s_.size() || s_[i_] != '=') return false;
            ++i_;
            Spaces();
            if (i_ >= s_.size() || (s_[i_] != '"' && s_[i_] != '\'')) return false;
            const char quote = s_[i_++];
            const auto close = s_.find(quote, i_);
            if (close == std::string_view::npos) return false;
            Attribute a{LocalName(aname), {}};
            const auto raw = s_.substr(i_, close - i_);
            // XML forbids a raw '<' in an attribute value; it has to be written as a reference.
            if (raw.find('<') != std::string_view::npos || !Decode(raw, a.value)) return false;
            i_ = close + 1;
            tag.attributes.push_back(std::move(a));
        }
    }

    std::string_view s_;
    std::size_t i_ = 0;
};

// A 1-based ss:Index as a 0-based position at or after `next`, below `limit`.
std::optional<long> IndexAttr(const Tag& tag, long next, long limit)
{
    const std::string* v = tag.Attr("Index");
    if (v == nullptr) return next;
    long n = 0;
    const auto r = std::from_chars(v->data(), v->data() + v->size(), n);
    // The index may skip ahead but not go back. With next = 3, Index="6" gives 5 and leaves
    // positions 3 and 4 empty, while Index="3" is below 4 and fails.
    if (r.ec != std::errc{} || r.ptr != v->data() + v->size() || n < next + 1 || n > limit) return std::nullopt;
    return n - 1;
}

WorkbookCell CellOf(const std::string& type, std::string text)
{
    using Kind = WorkbookCell::Kind;
    WorkbookCell c;
    if (type == "Number" || type == "Boolean") {
        double v = 0;
        const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
        // The whole text must be a number; otherwise it falls through and is kept as Text. The
        // original spelling stays in c.text, so "1.50" is not shortened.
        if (r.ec == std::errc{} && r.ptr == text.data() + text.size() && !text.empty()) {
            c.kind = Kind::Number;
            c.number = v;
            c.text = std::move(text);
            return c;
        }
    } else if (type == "DateTime" && text.size() >= 19 && text[10] == 'T') {
        // Characters 0 to 9 are the date and 11 to 18 the time; a fraction of a second is dropped.
        // "1899-12-31T08:30:00.000" becomes the Time "08:30:00".
        const std::string date = text.substr(0, 10);
        const std::string time = text.substr(11, 8);
        // Spreadsheets date a bare time of day to their day zero, which is one of these two days.
        if (date == "1899-12-31" || date == "1899-12-30") {
            c.kind = Kind::Time;
            c.text = time;
        } else {
            c.kind = Kind::DateTime;
            c.text = date + " " + time;
        }
        return c;
    }
    // Only a value with neither type nor text is Empty; an empty value with a type stays Text.
    c.kind = text.empty() && type.empty() ? Kind::Empty : Kind::Text;
    c.text = std::move(text);
    return c;
}

} // namespace

// Keeps a stack of open elements and places each Data value in a grid by row and column. The
// caller's `sheets` is touched only after the whole document has been accepted, so a refused one
// leaves it unchanged.
WorkbookStatus ParseWorkbookXml(std::string_view doc, std::vector<WorkbookSheet>& sheets)
{
    if (doc.substr(0, 3) == "\xEF\xBB\xBF") doc.remove_prefix(3);
    std::vector<std::vector<std::vector<WorkbookCell>>> grids;   // per sheet: rows including the names
    std::vector<std::string> names;
    // Holds local names as views into doc. Elements that are not read are pushed too, so that
    // their end tags match.
    std::vector<std::string_view> stack;
    bool rootSeen = false;
    // row and col are the open Row and Cell, -1 when there is none; nextRow and nextCol are the
    // places taken when no Index is given.
    long nextRow = 0, nextCol = 0, row = -1, col = -1;
    bool inData = false;
    std::string dataType, dataText;

    Scanner scan(doc);
    Tag tag;
    std::string text;
    for (;;) {
        const auto kind = scan.Next(tag, text);
        if (kind == Scanner::Kind::Error) return WorkbookStatus::NotAWorkbook;
        if (kind == Scanner::Kind::End) break;
        if (kind == Scanner::Kind::Text) {
            // Joins the runs of one value. Text elsewhere inside the root is ignored; outside the
            // root only white space may stand.
            if (inData) dataText += text;
            else if (stack.empty() && text.find_first_not_of(" \t\r\n") != std::string::npos)
                return WorkbookStatus::NotAWorkbook;
            continue;
        }
        if (tag.end) {
            if (stack.empty() || stack.back() != tag.name) return WorkbookStatus::NotAWorkbook;
            stack.pop_back();
            // The size is taken after the pop: 5 means Data itself has closed. A formatting
            // element inside Data closes at 6 or deeper, and the value goes on.
            if (inData && stack.size() == DATA_DEPTH) {
                inData = false;
                grids.back()[Pos(row)][Pos(col)] = CellOf(dataType, std::move(dataText));
                // A moved-from string has an unspecified value, so it is emptied explicitly.
                dataText.clear();
            }
            // Without these resets a later Cell or Data in an unrelated element of the same depth
            // would write into the last row or cell.
            if (!inData && stack.size() == CELL_DEPTH) col = -1;
            if (!inData && stack.size() == ROW_DEPTH) row = -1, col = -1;
            continue;
        }
        if (stack.size() >= MAX_DEPTH) return WorkbookStatus::NotAWorkbook;
        const std::size_t depth = stack.size();
        if (depth == 0) {
            if (rootSeen || tag.name != "Workbook") return WorkbookStatus::NotAWorkbook;
            rootSeen = true;
        } else if (inData) {
            // formatting inside a value: only its text counts
        } else if (depth == SHEET_DEPTH && tag.name == "Worksheet") {
            const std::string* n = tag.Attr("Name");
            // names and grids grow together, one entry per Worksheet, so one index serves both at
            // the end.
            names.push_back(n ? *n : std::string{});
            grids.emplace_back();
            nextRow = 0;
        } else if (depth == ROW_DEPTH && tag.name == "Row" && stack[1] == "Worksheet" && stack[2] == "Table") {
            // The stack test above ensures that a Worksheet has added a grid, so grids.back()
            // exists.
            const auto r = IndexAttr(tag, nextRow, MAX_ROWS);
            if (!r) return WorkbookStatus::NotAWorkbook;
            row = *r;
            nextRow = row + 1;
            nextCol = 0;
            // Rows skipped by an Index become empty rows, which keeps the row positions of the
            // file.
            grids.back().resize(Pos(row) + 1);
        } else if (depth == CELL_DEPTH && tag.name == "Cell" && row >= 0) {
            const auto c = IndexAttr(tag, nextCol, MAX_COLUMNS);
            if (!c) return WorkbookStatus::NotAWorkbook;
            col = *c;
            long merge = 0;
            if (const std::string* m = tag.Attr("MergeAcross")) {
                const auto r = std::from_chars(m->data(), m->data() + m->size(), merge);
                // merge is bounded before it is added, so the sum below cannot overflow.
                if (r.ec != std::errc{} || merge < 0 || merge > MAX_COLUMNS) return WorkbookStatus::NotAWorkbook;
            }
            // A cell at column 1 with MergeAcross="2" also covers 2 and 3, so the next one goes to
            // 4. The covered columns get no value of their own.
            nextCol = col + 1 + merge;
            // After a full row nextCol equals the limit, and IndexAttr returns it unchecked when
            // no Index is given; that extra cell is refused here, before the resize.
            if (nextCol > MAX_COLUMNS) return WorkbookStatus::NotAWorkbook;
            auto& cells = grids.back()[Pos(row)];
            if (cells.size() < Pos(col) + 1) cells.resize(Pos(col) + 1);
        } else if (depth == DATA_DEPTH && tag.name == "Data" && col >= 0) {
            const std::string* t = tag.Attr("Type");
            dataType = t ? *t : std::string{};
            dataText.clear();
            // A self-closing Data has no end tag to store its value, so the empty value is stored
            // at once.
            if (tag.selfClosing) grids.back()[Pos(row)][Pos(col)] = CellOf(dataType, {});
            else inData = true;
        }
        if (!tag.selfClosing) {
            stack.push_back(tag.name);
        } else if (!inData) {
            // Self-closing Cells and Rows never reach the end-tag branch, so their positions are
            // reset here.
            if (depth == CELL_DEPTH) col = -1;
            if (depth == ROW_DEPTH) row = -1, col = -1;
        }
    }
    // Refuses a document without a root, and one that breaks off with elements still open.
    if (!rootSeen || !stack.empty()) return WorkbookStatus::NotAWorkbook;

    sheets.clear();
    for (std::size_t s = 0; s < grids.size(); ++s) {
        WorkbookSheet sheet;
        sheet.name = names[s];
        auto& grid = grids[s];
        // Row 0 gives the column names and the rest become data rows. If the first Row has
        // Index="2", row 0 is empty: the sheet then has no columns, but still has its data rows.
        if (!grid.empty()) {
            for (const auto& c : grid[0]) sheet.columns.push_back(c.text);
            sheet.rows.assign(std::make_move_iterator(grid.begin() + 1), std::make_move_iterator(grid.end()));
        }
        sheets.push_back(std::move(sheet));
    }
    return WorkbookStatus::Ok;
}

} // namespace platform::detail
