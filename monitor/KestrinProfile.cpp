/*
 * Reads and writes the settings through the profile and turns the window placement into its byte
 * record and back. WritePlacement encodes before it stores and Placement decodes after it loads,
 * so both directions must keep the same field order. A record that can't be read and one of the
 * wrong shape both come back as nullopt.
 */
#include "monitor/KestrinProfile.h"

namespace {

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    // Lowest byte first whatever the host's byte order: 44 goes out as 2C 00 00 00.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::uint32_t Get32(const std::vector<std::uint8_t>& in, std::size_t at)
{
    // No bounds check here: the caller makes sure that at + 3 lies inside the buffer.
    return static_cast<std::uint32_t>(in[at]) | (static_cast<std::uint32_t>(in[at + 1]) << 8) |
           (static_cast<std::uint32_t>(in[at + 2]) << 16) | (static_cast<std::uint32_t>(in[at + 3]) << 24);
}

} // namespace

std::vector<std::uint8_t> EncodePlacement(const WindowPlacement& p)
{
    std::vector<std::uint8_t> out;
    out.reserve(WindowPlacement::SIZE);
    Put32(out, WindowPlacement::SIZE);
    Put32(out, p.flags);
    Put32(out, p.showCmd);
    // The 12 bytes above plus 8 values of 4 bytes make 44. A negative value survives the casts: -1
    // is stored as FFFFFFFF.
    for (std::int32_t v : {p.minX, p.minY, p.maxX, p.maxY, p.left, p.top, p.right, p.bottom})
        Put32(out, static_cast<std::uint32_t>(v));
    return out;
}

std::optional<WindowPlacement> DecodePlacement(const std::vector<std::uint8_t>& bytes)
{
    // The size is tested first, so Get32 never reads beyond a short buffer.
    if (bytes.size() != WindowPlacement::SIZE || Get32(bytes, 0) != WindowPlacement::SIZE) return std::nullopt;
    WindowPlacement p;
    p.flags = Get32(bytes, 4);
    p.showCmd = Get32(bytes, 8);
    std::int32_t* fields[] = {&p.minX, &p.minY, &p.maxX, &p.maxY, &p.left, &p.top, &p.right, &p.bottom};
    for (std::size_t i = 0; i < 8; ++i) *fields[i] = static_cast<std::int32_t>(Get32(bytes, 12 + 4 * i));
    return p;
}

std::string DataFolderOf(std::string_view pathName)
{
    std::string folder(pathName);
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '/';
    return folder;
}

std::string KestrinProfile::DataFolder() const
{
    return DataFolderOf(profile_.GetString("Settings", "PathName"));
}

int KestrinProfile::Port() const
{
    return profile_.GetInt("Files", "Port", KESTRIN_NO_PORT);
}

bool KestrinProfile::WritePort(int portIndex)
{
    return profile_.WriteInt("Files", "Port", portIndex);
}

std::optional<WindowPlacement> KestrinProfile::Placement() const
{
    std::vector<std::uint8_t> bytes;
    if (!profile_.GetBinary("KestrinDlg", "WindowPlacement", bytes)) return std::nullopt;
    return DecodePlacement(bytes);
}

bool KestrinProfile::WritePlacement(const WindowPlacement& p)
{
    return profile_.WriteBinary("KestrinDlg", "WindowPlacement", EncodePlacement(p));
}

std::string KeptCommandLineText(const std::vector<std::string>& arguments)
{
    for (const std::string& a : arguments)
        if (!a.empty() && a.front() != '-') return a;
    // Reached when no plain argument exists: "-a" and "-b" give "-a -b", and no arguments give an
    // empty text.
    std::string all;
    for (const std::string& a : arguments) {
        if (!all.empty()) all += ' ';
        all += a;
    }
    return all;
}
