#include "server/app/strings/StringTable.h"

#include <fstream>

namespace {

bool ValidKey(std::string_view k)
{
    if (k.empty() || k.size() > STRING_KEY_MAX) return false;
    for (char c : k) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '_';
        if (!ok) return false;
    }
    return true;
}

bool ValidUtf8(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t len = 0;
        std::uint32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            len = 2;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + len > s.size()) return false;
        for (std::size_t k = 1; k < len; ++k) {
            const auto d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        const std::uint32_t min = len == 2 ? 0x80 : len == 3 ? 0x800 : 0x10000;
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += len;
    }
    return true;
}

bool Unescape(std::string_view in, std::string& out)
{
    out.clear();
    for (std::size_t i = 0; i < in.size(); ++i) {
        const char c = in[i];
        if (static_cast<unsigned char>(c) < 0x20) return false;   // control characters only by escape
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++i >= in.size()) return false;
        switch (in[i]) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case '\\': out += '\\'; break;
        default: return false;
        }
    }
    return out.size() <= STRING_TEXT_MAX;
}

bool Fail(std::string* error, std::string why)
{
    if (error) *error = std::move(why);
    return false;
}

} // namespace

std::optional<StringTable> StringTable::Parse(std::string_view bytes, std::string* error)
{
    if (bytes.size() > STRING_FILE_MAX) {
        Fail(error, "file too large");
        return std::nullopt;
    }
    if (!ValidUtf8(bytes)) {
        Fail(error, "not UTF-8");
        return std::nullopt;
    }
    StringTable t;
    bool header = false;
    std::size_t lineNo = 0;
    std::size_t pos = 0;
    while (pos <= bytes.size()) {
        std::size_t end = bytes.find('\n', pos);
        if (end == std::string_view::npos) end = bytes.size();
        std::string_view line = bytes.substr(pos, end - pos);
        pos = end + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::string where = "line " + std::to_string(lineNo) + ": ";
        if (!header) {
            if (line != STRING_FILE_HEADER) {
                Fail(error, where + "no header");
                return std::nullopt;
            }
            header = true;
            continue;
        }
        if (line.empty() || line.front() == '#') continue;
        const auto eq = line.find('=');
        if (eq == std::string_view::npos || !ValidKey(line.substr(0, eq))) {
            Fail(error, where + "bad key");
            return std::nullopt;
        }
        std::string text;
        if (!Unescape(line.substr(eq + 1), text)) {
            Fail(error, where + "bad text");
            return std::nullopt;
        }
        if (!t.texts_.emplace(std::string(line.substr(0, eq)), std::move(text)).second) {
            Fail(error, where + "key given twice");
            return std::nullopt;
        }
    }
    if (!header) {
        Fail(error, "no header");
        return std::nullopt;
    }
    return t;
}

std::optional<StringTable> StringTable::Load(const std::filesystem::path& path, std::string* error)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        Fail(error, "no such file");
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Fail(error, "cannot be read");
        return std::nullopt;
    }
    std::string bytes(STRING_FILE_MAX + 1, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return Parse(bytes, error);
}

std::optional<std::string> StringTable::Find(std::string_view key) const
{
    const auto it = texts_.find(key);
    if (it == texts_.end()) return std::nullopt;
    return it->second;
}

std::vector<std::string> StringTable::Keys() const
{
    std::vector<std::string> keys;
    for (const auto& [k, v] : texts_) keys.push_back(k);
    return keys;
}

std::string AppStrings::Get(std::string_view key) const
{
    if (language_)
        if (auto t = language_->Find(key)) return *t;
    return BuiltinStrings().Find(key).value_or(std::string());
}

std::string AppStrings::Get(int id) const
{
    return Get(std::to_string(id));
}
