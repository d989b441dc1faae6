#pragma once
// The text of a profile file, kept line by line so that comments, blank lines and the order of
// hand-edited files survive a write.
//
// Format: "[Section]" lines start sections; "Key=Value" lines inside them hold values. Section
// and key names are trimmed of blanks and compared without regard to ASCII case; a name keeps
// the case it was first written with. A value is everything after the first '=' up to the end
// of its line, taken verbatim. Lines starting with ';' or '#' are comments. Lines end with LF
// (a CR before it is dropped when reading); the file ends with a LF.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::detail {

class IniDocument {
public:
    static IniDocument Parse(std::string_view text);
    std::string Serialize() const;

    // The value of the first such key in the first such section.
    std::optional<std::string> Find(std::string_view section, std::string_view key) const;
    // Replaces the value of that key, or adds the key at the end of the section, or adds the
    // section at the end of the document. The arguments must pass the checks below.
    void Set(std::string_view section, std::string_view key, std::string_view value);

    // What the format can hold and give back unchanged: names without CR, LF, NUL or
    // surrounding blanks, sections without ']', keys without '=' and not starting like a
    // comment or a section; values without CR, LF or NUL.
    static bool IsValidSection(std::string_view name);
    static bool IsValidKey(std::string_view name);
    static bool IsValidValue(std::string_view value);

private:
    std::vector<std::string> lines_;
};

} // namespace platform::detail
