#include "server/tools/fingerprint/CDlgReadyMsg.h"

#include "platform/Cp950.h"

#include <algorithm>

std::string StandbyLineFromReply(const ToolReply& r, std::size_t first)
{
    std::string line;
    for (std::size_t p = first; p < first + STANDBY_LINE_BYTES && r.Reaches(p); ++p) {
        const std::uint8_t c = r.At(p);
        if (c == 0) break;
        line.push_back(static_cast<char>(c));
    }
    return line;
}

std::string StandbyWireLine(const std::string& cp950)
{
    std::string w = cp950.substr(0, platform::Cp950FitLength(cp950, STANDBY_LINE_BYTES));
    w.resize(STANDBY_LINE_BYTES, ' ');
    return w;
}

namespace {

// The first `n` characters of UTF-8 text.
std::string FirstChars(const std::string& utf8, std::size_t n)
{
    std::size_t i = 0, chars = 0;
    while (i < utf8.size() && chars < n) {
        ++i;
        while (i < utf8.size() && (static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80) ++i;
        ++chars;
    }
    return utf8.substr(0, i);
}

} // namespace

void CDlgReadyMsg::SetLines(std::string line1, std::string line2)
{
    lines_[0] = std::move(line1);
    lines_[1] = std::move(line2);
}

void CDlgReadyMsg::OnInitDialog()
{
    for (int i = 0; i < 2; ++i) {
        shown_[i] = platform::Cp950ToUtf8(lines_[i]);
        controls_.SetText(IDC_READY_LINE1 + i, shown_[i]);
    }
}

bool CDlgReadyMsg::OnOK()
{
    std::string taken[2];
    for (int i = 0; i < 2; ++i) {
        const std::string& text = controls_.Text(IDC_READY_LINE1 + i);
        if (text == shown_[i]) {
            taken[i] = lines_[i];   // unchanged: the reader's bytes as read
            continue;
        }
        const auto cp950 = platform::Utf8ToCp950Strict(FirstChars(text, STANDBY_LINE_CHARS));
        if (!cp950) {
            Host().Beep();
            return false;
        }
        taken[i] = *cp950;
    }
    lines_[0] = std::move(taken[0]);
    lines_[1] = std::move(taken[1]);
    return true;
}

std::vector<std::uint8_t> CDlgReadyMsg::WireData() const
{
    std::vector<std::uint8_t> d;
    for (const auto& line : lines_) {
        const std::string w = StandbyWireLine(line);
        d.insert(d.end(), w.begin(), w.end());
    }
    return d;
}
