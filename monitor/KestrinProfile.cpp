#include "monitor/KestrinProfile.h"

#include "platform/ByteOrder.h"

std::vector<std::uint8_t> EncodePlacement(const WindowPlacement& p)
{
    std::vector<std::uint8_t> out;
    out.reserve(WindowPlacement::SIZE);
    platform::AppendLe32(out, WindowPlacement::SIZE);
    platform::AppendLe32(out, p.flags);
    platform::AppendLe32(out, p.showCmd);
    for (std::int32_t v : {p.minX, p.minY, p.maxX, p.maxY, p.left, p.top, p.right, p.bottom})
        platform::AppendLe32(out, static_cast<std::uint32_t>(v));
    return out;
}

std::optional<WindowPlacement> DecodePlacement(const std::vector<std::uint8_t>& bytes)
{
    if (bytes.size() != WindowPlacement::SIZE || platform::GetLe32(bytes.data()) != WindowPlacement::SIZE)
        return std::nullopt;
    WindowPlacement p;
    p.flags = platform::GetLe32(bytes.data() + 4);
    p.showCmd = platform::GetLe32(bytes.data() + 8);
    std::int32_t* fields[] = {&p.minX, &p.minY, &p.maxX, &p.maxY, &p.left, &p.top, &p.right, &p.bottom};
    for (std::size_t i = 0; i < 8; ++i)
        *fields[i] = static_cast<std::int32_t>(platform::GetLe32(bytes.data() + 12 + 4 * i));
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
