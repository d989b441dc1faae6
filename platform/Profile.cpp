/*
 * Reads and writes one program's INI settings without keeping a parsed copy: each getter loads the
 * file afresh, and a file that cannot be read gives the caller's default or false. All writes,
 * single or batched, end in WriteAll, which checks the values, takes the writers' lock, loads the
 * current document, changes it and replaces the file. Readers take no lock; they rely on the file
 * being replaced whole.
 */
#include "platform/Profile.h"

#include "platform/AtomicFile.h"
#include "platform/RuntimeDir.h"
#include "platform/detail/FileIo.h"
#include "platform/detail/IniDocument.h"
#include "platform/detail/UniqueFd.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <thread>

namespace platform {

namespace {

using detail::IniDocument;

// A profile is a few kilobytes; anything far larger is not ours and is neither read nor replaced.
constexpr std::size_t kMaxProfileBytes = 1024 * 1024;
// How long a writer waits for another writer to finish, and how often it looks.
constexpr std::chrono::milliseconds kWriterLockTimeout{5000};
constexpr std::chrono::milliseconds kWriterLockPollStep{1};

// The document as the file holds it now; empty when there is no file yet; nullopt when the
// file exists but cannot be read (a write must then leave it alone).
std::optional<IniDocument> Load(const std::filesystem::path& path)
{
    // An empty path means no config folder was found; nullopt makes reads fall back and writes
    // fail.
    if (path.empty()) return std::nullopt;
    std::string text;
    switch (detail::ReadSmallFile(path, kMaxProfileBytes, text)) {
    case detail::ReadStatus::Ok: return IniDocument::Parse(text);
    case detail::ReadStatus::Missing: return IniDocument{};
    case detail::ReadStatus::Failed: break;
    }
    return std::nullopt;
}

// The writers' lock: flock on "<file>.lock" beside the profile, taken within the time-out.
detail::UniqueFd LockWriters(const std::filesystem::path& path)
{
    // The lock needs its own file: each save renames a new file over the profile, so a lock on the
    // profile itself would stay with the replaced one.
    auto lockPath = path;
    lockPath += ".lock";
    detail::UniqueFd fd(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0600));
    if (!fd.Valid()) return {};
    const auto deadline = std::chrono::steady_clock::now() + kWriterLockTimeout;
    while (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
        // The deadline is checked only after a failed attempt, so a free lock is taken at the
        // first try. An interrupted call is retried like a busy lock; other errors give up at
        // once.
        if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= deadline) return {};
        std::this_thread::sleep_for(kWriterLockPollStep);
    }
    return fd;
}

// Leading blanks, an optional sign and at least one digit; the rest is ignored. Values beyond
// the range of int are clamped.
std::optional<int> ParseLeadingInt(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    if (i >= s.size() || s[i] < '0' || s[i] > '9') return std::nullopt;
    long long v = 0;
    // Digits stop counting once v exceeds 2147483648, so v cannot overflow however long the number
    // is. That bound still lets "-2147483648" through exactly, while "99999999999" stops at
    // 9999999999 and is clamped to INT_MAX.
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
        if (v <= static_cast<long long>(INT_MAX) + 1) v = v * 10 + (s[i] - '0');
    if (negative) v = -v;
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

} // namespace

// program_ is declared before path_, so PathFor reads the filled member and not the moved-from
// parameter.
Profile::Profile(std::string program) : program_(std::move(program)), path_(PathFor(program_)) {}

std::filesystem::path Profile::PathFor(std::string_view program)
{
    auto dir = ConfigDir();
    if (dir.empty()) return {};
    return dir / (std::string(program) + ".ini");
}

int Profile::GetInt(std::string_view section, std::string_view key, int def) const
{
    auto doc = Load(path_);
    if (!doc) return def;
    auto value = doc->Find(section, key);
    if (!value) return def;
    // "12abc" gives 12, while "abc" or a lone "-" gives def.
    return ParseLeadingInt(*value).value_or(def);
}

std::string Profile::GetString(std::string_view section, std::string_view key, std::string_view def) const
{
    auto doc = Load(path_);
    if (!doc) return std::string(def);
    return doc->Find(section, key).value_or(std::string(def));
}

bool Profile::GetBinary(std::string_view section, std::string_view key, std::vector<std::uint8_t>& out) const
{
    auto doc = Load(path_);
    if (!doc) return false;
    auto value = doc->Find(section, key);
    // Two digits make one byte, so an odd length is malformed; an empty value passes and gives an
    // empty vector.
    if (!value || value->size() % 2 != 0) return false;
    std::vector<std::uint8_t> bytes(value->size() / 2);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        int hi = HexDigit((*value)[2 * i]), lo = HexDigit((*value)[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        // "2F" gives 2 * 16 + 15 = 47.
        bytes[i] = static_cast<std::uint8_t>(hi * 16 + lo);
    }
    out = std::move(bytes);
    return true;
}

bool Profile::WriteInt(std::string_view section, std::string_view key, int value)
{
    return WriteString(section, key, std::to_string(value));
}

bool Profile::WriteString(std::string_view section, std::string_view key, std::string_view value)
{
    return WriteAll({{std::string(section), std::string(key), std::string(value)}});
}

bool Profile::WriteAll(const std::vector<std::array<std::string, 3>>& values)
{
    if (path_.empty()) return false;
    // Everything is checked before the file is touched, so one refused value stops the whole set.
    for (const auto& [section, key, value] : values)
        if (!IniDocument::IsValidSection(section) || !IniDocument::IsValidKey(key) || !IniDocument::IsValidValue(value))
            return false;
    // Held from before the load until the return. Were the load done first, two writers could
    // start from the same document and the later save would drop the earlier one's values.
    auto lock = LockWriters(path_);
    if (!lock.Valid()) return false;
    auto doc = Load(path_);
    if (!doc) return false;
    for (const auto& [section, key, value] : values) doc->Set(section, key, value);
    return ReplaceFileAtomically(path_, doc->Serialize());
}

void Profile::Batch::WriteInt(std::string_view section, std::string_view key, int value)
{
    WriteString(section, key, std::to_string(value));
}

void Profile::Batch::WriteString(std::string_view section, std::string_view key, std::string_view value)
{
    values_.push_back({std::string(section), std::string(key), std::string(value)});
}

bool Profile::Batch::Commit()
{
    if (values_.empty()) return true;
    const bool ok = profile_.WriteAll(values_);
    // Cleared on failure too, so a caller that wants to retry must add the values again.
    values_.clear();
    return ok;
}

bool Profile::WriteBinary(std::string_view section, std::string_view key, const std::vector<std::uint8_t>& value)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(value.size() * 2);
    for (auto b : value) {
        // High half first, as GetBinary expects.
        text += kHex[b >> 4];
        text += kHex[b & 0x0F];
    }
    return WriteString(section, key, text);
}

} // namespace platform
