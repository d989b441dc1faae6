/*
 * Turns the text of the hash file into a table indexed by account and back again, and rebuilds a
 * damaged file on load. Loading empties the caller's table, reads a bounded number of bytes and
 * parses them line by line. If anything was rejected, the surviving entries are written back
 * through the same save that ordinary changes use.
 */
#include "server/app/login/PasswordFile.h"

#include "platform/AtomicFile.h"
#include "server/app/login/LoginFiles.h"
#include "server/app/login/PasswordHash.h"

#include <charconv>

namespace {

// The next line of `rest` without its LF or CR LF; `rest` moves past it.
std::string_view NextLine(std::string_view& rest)
{
    const std::size_t lf = rest.find('\n');
    std::string_view line = rest.substr(0, lf);
    // Without an LF the whole remainder is the line and `rest` becomes empty, which ends the loop
    // in Parse.
    rest = lf == std::string_view::npos ? std::string_view() : rest.substr(lf + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

bool ParseAccount(std::string_view digits, std::size_t& index)
{
    // Three digits at most keep the value far from overflow. from_chars takes no sign or blank for
    // an unsigned; "12x" stops before the end and fails, while "007" passes as 7.
    if (digits.empty() || digits.size() > 3) return false;
    unsigned v = 0;
    const auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    if (ec != std::errc() || p != digits.data() + digits.size() || !IsAccountIndex(v)) return false;
    index = v;
    return true;
}

} // namespace

PasswordHashes PasswordHashes::Parse(std::string_view bytes, int* rejected)
{
    PasswordHashes h;
    int bad = 0;
    std::string_view rest = bytes;
    if (bytes.size() > PASSWORD_FILE_MAX || NextLine(rest) != PASSWORD_FILE_HEADER) {
        if (rejected) *rejected = 1;
        return h;
    }
    while (!rest.empty()) {
        const std::string_view line = NextLine(rest);
        if (line.empty()) continue;
        const std::size_t blank = line.find(' ');
        std::size_t index = 0;
        // The order matters: `index` is known to be in range only after ParseAccount, so the test
        // for a taken slot comes last. Of two valid lines for one account the first stays.
        if (blank == std::string_view::npos || !ParseAccount(line.substr(0, blank), index) ||
            !IsPasswordHash(line.substr(blank + 1)) || !h.hash[index].empty()) {
            ++bad;
            continue;
        }
        h.hash[index] = std::string(line.substr(blank + 1));
    }
    if (rejected) *rejected = bad;
    return h;
}

std::string PasswordHashes::Format() const
{
    std::string out(PASSWORD_FILE_HEADER);
    out += '\n';
    for (std::size_t i = 0; i < ACCOUNT_COUNT; ++i) {
        if (hash[i].empty()) continue;
        out += std::to_string(i);
        out += ' ';
        out += hash[i];
        out += '\n';
    }
    return out;
}

PasswordFileStatus LoadPasswordFile(const std::filesystem::path& path, PasswordHashes& out)
{
    out = PasswordHashes();
    const FileRead f = ReadSmallFile(path, PASSWORD_FILE_MAX);
    if (f.status == FileReadStatus::Missing) return PasswordFileStatus::Missing;
    if (f.status == FileReadStatus::Failed) return PasswordFileStatus::Failed;
    int rejected = 0;
    // With a status that is none of Missing, Failed and Read, nothing is parsed, and the file is
    // rebuilt with the header alone.
    if (f.status == FileReadStatus::Read) out = PasswordHashes::Parse(f.bytes, &rejected);
    if (f.status == FileReadStatus::Read && rejected == 0) return PasswordFileStatus::Loaded;
    // Rebuilt from what could be used; the old content first goes beside it. When it cannot be
    // kept, it is not overwritten either.
    if (platform::KeepFileAside(path)) (void)SavePasswordFile(path, out);
    return PasswordFileStatus::Repaired;
}

bool SavePasswordFile(const std::filesystem::path& path, const PasswordHashes& hashes)
{
    const std::string text = hashes.Format();
    return platform::ReplaceFileAtomically(path, text, PASSWORD_FILE_MODE);
}
