/*
 * Keeps the list of controller names usable: the start-up check replaces a missing or short file
 * with the built-in defaults, and the reader hands out the lines as text. Both go through the same
 * splitter, so they agree on how many lines a file has.
 */
#include "server/app/ControllerNames.h"

#include "platform/AtomicFile.h"
#include "platform/Cp950.h"
#include "server/app/AppFiles.h"

#include <algorithm>
#include <fstream>
#include <iterator>

const std::array<std::string_view, CONTROLLER_NAME_LINES>& DefaultControllerNames()
{
    // The order is the data: entry 5, "537E", is type 0 and entry 22, "643EF V9", is type 17.
    // Inserting or removing a line shifts the types after it.
    static const std::array<std::string_view, CONTROLLER_NAME_LINES> names = {
        "KP-318E", "KP-5xx/6xxE", "KP-284E", "KP-___E", "KP-___E",
        "537E", "539E", "546E  5K", "546E  Old", "546Ei Old", "643EF 1920", "643E_Lift", "649E Old",
        "643EF 1450", "558H Old", "552/575H/563H V3", "558/569H      V3", "649E V3", "546E V3/i", "284E",
        "643EF V3", "LT-300", "643EF V9",
    };
    return names;
}

std::string DefaultControllerNameFile()
{
    std::string out;
    for (auto line : DefaultControllerNames()) {
        out += line;
        out += "\r\n";
    }
    return out;
}

std::vector<std::string> ReadControllerNameLines(std::string_view bytes, std::size_t limit)
{
    // A text-mode read: CR LF is one line end. One read takes characters up to and including
    // the line end, at most 49 of them, so a line of 49 characters or more takes two reads.
    std::vector<std::string> lines;
    std::string cur;
    std::size_t taken = 0;   // characters of the current read, the line end included
    for (std::size_t i = 0; i < bytes.size() && lines.size() < limit; ++i) {
        // A CR with no LF after it is ordinary text and stays in the line.
        const bool crlf = bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n';
        const bool end = bytes[i] == '\n' || crlf;
        ++taken;
        if (end) {
            if (crlf) ++i;
            lines.push_back(std::move(cur));
            cur.clear();
            taken = 0;
            continue;
        }
        cur += bytes[i];
        // A line of exactly 49 characters is cut here before its end is seen; that end then forms
        // a read of its own and adds an empty line.
        if (taken == CONTROLLER_NAME_READ_MAX) {
            lines.push_back(std::move(cur));
            cur.clear();
            taken = 0;
        }
    }
    // A file that ends with a line end leaves nothing taken, so no empty line is added for it.
    if (taken > 0 && lines.size() < limit) lines.push_back(std::move(cur));
    return lines;
}

std::optional<std::vector<std::string>> ReadControllerNameFile(const std::filesystem::path& dataFolder)
{
    std::ifstream in(dataFolder / CONTROLLER_NAME_FILE, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes(CONTROLLER_NAME_FILE_MAX, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    std::vector<std::string> lines = ReadControllerNameLines(bytes);
    // Converted only after the split, because the limit of 49 counts the file's CP950 bytes.
    for (auto& l : lines) l = platform::Cp950ToUtf8(l);
    return lines;
}

ControllerNamesResult EnsureControllerNames(const std::filesystem::path& dataFolder)
{
    const auto path = dataFolder / CONTROLLER_NAME_FILE;
    std::string bytes;
    bool opened = false;
    {
        std::ifstream in(path, std::ios::binary);
        if (in) {
            opened = true;
            bytes.resize(CONTROLLER_NAME_FILE_MAX);
            in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            bytes.resize(static_cast<std::size_t>(in.gcount()));
        }
    }
    if (opened && ReadControllerNameLines(bytes).size() >= CONTROLLER_NAME_LINES) return ControllerNamesResult::Kept;
    // A short file that cannot be set aside stays as it is, so its contents are not lost to the
    // defaults.
    if (opened && !platform::KeepFileAside(path)) return ControllerNamesResult::WriteFailed;
    return platform::ReplaceFileAtomically(path, DefaultControllerNameFile()) ? ControllerNamesResult::Written
                                                                 : ControllerNamesResult::WriteFailed;
}
