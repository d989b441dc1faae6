/*
 * Holds a profile as a plain list of lines and interprets them anew on each lookup, with no index
 * to keep in step. SectionOf and EntryOf classify a line, and Find and Set both walk the list with
 * them, so the two agree on which line a key means. Set changes or inserts single lines and leaves
 * the others as they were. It does not check its arguments, so the IsValid functions have to be
 * called first.
 */
#include "platform/detail/IniDocument.h"

#include <cstddef>

namespace platform::detail {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// ASCII only and independent of the locale; bytes of UTF-8 letters pass unchanged and so must
// match exactly.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

// "[name]" (blanks allowed around and inside the brackets): the section's name.
std::optional<std::string_view> SectionOf(std::string_view line)
{
    auto t = Trim(line);
    if (t.empty() || t.front() != '[') return std::nullopt;
    // The first ']' ends the name and what follows is ignored: "[ Main ] x" gives "Main". With no
    // ']' the line is neither a section nor an entry.
    auto close = t.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    return Trim(t.substr(1, close - 1));
}

struct Entry {
    std::string_view key;
    std::string_view value;
};

// The result points into the given line, so it is good only while that string is unchanged.
std::optional<Entry> EntryOf(std::string_view line)
{
    auto t = Trim(line);
    if (t.empty() || t.front() == ';' || t.front() == '#' || t.front() == '[') return std::nullopt;
    // Searches the untrimmed line so the value keeps its blanks: " a = b " gives key "a" and value
    // " b ".
    auto eq = line.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    auto key = Trim(line.substr(0, eq));
    if (key.empty()) return std::nullopt;
    return Entry{key, line.substr(eq + 1)};
}

bool HasLineBreakOrNul(std::string_view s)
{
    // The explicit length is needed to include the NUL, at which a plain literal would end.
    return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

bool IsValidName(std::string_view s)
{
    return !s.empty() && !HasLineBreakOrNul(s) && !IsBlank(s.front()) && !IsBlank(s.back());
}

} // namespace

IniDocument IniDocument::Parse(std::string_view text)
{
    IniDocument doc;
    while (!text.empty()) {
        auto nl = text.find('\n');
        auto line = text.substr(0, nl);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        doc.lines_.emplace_back(line);
        // A final LF adds no empty line: "a\nb\n" gives two lines, as does "a\nb".
        if (nl == std::string_view::npos) break;
        text.remove_prefix(nl + 1);
    }
    return doc;
}

std::string IniDocument::Serialize() const
{
    std::string out;
    for (const auto& line : lines_) {
        out += line;
        out += '\n';
    }
    return out;
}

// Any header after the matching section ends the search, even when a later section has the same
// name.
std::optional<std::string> IniDocument::Find(std::string_view section, std::string_view key) const
{
    bool inSection = false;
    for (const auto& line : lines_) {
        if (auto name = SectionOf(line)) {
            if (inSection) return std::nullopt;   // only the first such section counts, as Set writes there
            inSection = SameName(*name, section);
            continue;
        }
        if (!inSection) continue;
        if (auto e = EntryOf(line); e && SameName(e->key, key)) return std::string(e->value);
    }
    return std::nullopt;
}

void IniDocument::Set(std::string_view section, std::string_view key, std::string_view value)
{
    std::optional<std::size_t> header;
    for (std::size_t i = 0; i < lines_.size() && !header; ++i)
        if (auto name = SectionOf(lines_[i]); name && SameName(*name, section)) header = i;
    if (!header) {
        // Sets the new section apart with a blank line, unless the document is empty or already
        // ends in one.
        if (!lines_.empty() && !Trim(lines_.back()).empty()) lines_.emplace_back();
        lines_.emplace_back("[" + std::string(section) + "]");
        lines_.emplace_back(std::string(key) + "=" + std::string(value));
        return;
    }

    const std::size_t begin = *header + 1;
    // Becomes the index of the next header, or the line count when this is the last section.
    std::size_t end = begin;
    while (end < lines_.size() && !SectionOf(lines_[end])) ++end;
    for (std::size_t i = begin; i < end; ++i) {
        if (auto e = EntryOf(lines_[i]); e && SameName(e->key, key)) {
            // Keeps the key's spelling from the file but drops blanks around it: "  Key =1" set to
            // 2 becomes "Key=2". The new string is complete before the old line, which e->key
            // points into, is replaced.
            lines_[i] = std::string(e->key) + "=" + std::string(value);
            return;
        }
    }
    // For "[A]", "x=1", "", "[B]", end is 3 and at steps back to 2, so the new key follows x=1 and
    // the blank line stays before [B].
    std::size_t at = end;
    while (at > begin && Trim(lines_[at - 1]).empty()) --at;   // before the blank lines that part sections
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), std::string(key) + "=" + std::string(value));
}

bool IniDocument::IsValidSection(std::string_view name)
{
    return IsValidName(name) && name.find(']') == std::string_view::npos;
}

bool IniDocument::IsValidKey(std::string_view name)
{
    // IsValidName comes first because it rejects the empty name, on which front() must not be
    // called.
    return IsValidName(name) && name.find('=') == std::string_view::npos && name.front() != ';' &&
           name.front() != '#' && name.front() != '[';
}

// An empty value is allowed and is found again as an empty string, distinct from a missing key.
bool IniDocument::IsValidValue(std::string_view value) { return !HasLineBreakOrNul(value); }

} // namespace platform::detail
