/*
 * Turns one line of text into an action on the simulated installation and one line of answer. The
 * line is cut into words at blanks, the first word picks the handler, and the handler checks the
 * remaining words, finds its door or node and builds the reply. Each handler finishes its checks
 * before the one call that changes the simulator, so a refused command leaves everything as it
 * was. Nothing is remembered between calls.
 */
#include "sim/SimConsole.h"

#include "sim/SimConstants.h"
#include "sim/SimDoorEvent.h"

#include <charconv>
#include <chrono>
#include <vector>

namespace {

constexpr int MAX_FAULT_TIMES = 1000000;
constexpr int MAX_GAP_MS = 60000;

// The words are views into s, so the text behind the line must outlive them.
std::vector<std::string_view> Split(std::string_view s)
{
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r')) ++i;
        const std::size_t start = i;
        while (i < s.size() && s[i] != ' ' && s[i] != '\t' && s[i] != '\r') ++i;
        // Trailing blanks leave start at the end of s; this test keeps that empty word out, so
        // callers may read the first character of any word.
        if (i > start) out.push_back(s.substr(start, i - start));
    }
    return out;
}

// The whole word must be a decimal number in lo..hi: "12x" fails because parsing stops before the
// end, and "+5", an empty word or an overflowing value fails in from_chars. On failure out keeps
// its value, which lets callers preset a default.
bool ParseNumber(std::string_view s, int lo, int hi, int& out)
{
    int v = 0;
    const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size() || v < lo || v > hi) return false;
    out = v;
    return true;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Each word needs an even number of digits, so "011F1E" gives three bytes but "0 1" is refused.
// Bytes decoded before a bad digit remain in out, so a caller must drop the buffer on false.
bool AppendHex(std::string_view token, std::vector<std::uint8_t>& out)
{
    if (token.size() % 2) return false;
    for (std::size_t i = 0; i < token.size(); i += 2) {
        const int hi = HexDigit(token[i]), lo = HexDigit(token[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
    }
    return true;
}

bool ParseFaultKind(std::string_view s, SimFaultKind& out)
{
    static const struct {
        std::string_view name;
        SimFaultKind kind;
    } kinds[] = {
        {"none", SimFaultKind::None},       {"silence", SimFaultKind::Silence},
        {"badxor", SimFaultKind::BadXor},   {"badsum", SimFaultKind::BadSum},
        {"extra", SimFaultKind::ExtraByte}, {"slow", SimFaultKind::SlowBytes},
        {"wrongcode", SimFaultKind::WrongCode}, {"error", SimFaultKind::ErrorReply},
        {"ackdata", SimFaultKind::AckWithData}, {"short", SimFaultKind::ShortData},
        {"silentfrom", SimFaultKind::SilentFromPoint},
    };
    for (const auto& k : kinds) {
        if (k.name == s) {
            out = k.kind;
            return true;
        }
    }
    return false;
}

std::string Error(std::string_view why)
{
    return "error: " + std::string(why);
}

std::string Event(SimInstallation& sim, const std::vector<std::string_view>& w, const platform::LocalTime& now)
{
    SimAddress at;
    if (w.size() < 2 || !ParseSimAddress(w[1], at)) return Error("usage: event A [hex bytes]");
    auto door = sim.Door(at);
    if (!door) return Error("no door controller at " + std::string(w[1]));
    std::vector<std::uint8_t> data;
    for (std::size_t i = 2; i < w.size(); ++i)
        if (!AppendHex(w[i], data)) return Error("not hex: " + std::string(w[i]));
    // PushEvent would shorten longer data without a word, so the limit is enforced here, where it
    // can be reported.
    if (data.size() > SIM_REPLY_MAX_DATA) return Error("more than 251 bytes");
    if (w.size() == 2) data = MakeDoorEventData(now);
    door->PushEvent(std::move(data));
    // The count is read in a call of its own, so a delete arriving in between may already have
    // lowered it.
    return "ok " + std::to_string(door->PendingEvents());
}

std::string Fault(SimInstallation& sim, const std::vector<std::string_view>& all)
{
    int node = 0;
    SimFault f;
    // cmd=C (the CTL, decimal) and from=P may stand anywhere after KIND.
    std::vector<std::string_view> w;
    // Options are taken out first so that they don't shift the positional words: "fault 1 slow
    // cmd=36 3 20" leaves fault, 1, slow, 3, 20, that is times 3 and gap 20. The first three words
    // are never read as options, and a repeated option overrides the earlier one.
    for (std::size_t i = 0; i < all.size(); ++i) {
        const std::string_view t = all[i];
        if (i >= 3 && t.starts_with("cmd=")) {
            if (!ParseNumber(t.substr(4), 0, 255, f.command)) return Error("cmd: 0 .. 255");
        } else if (i >= 3 && t.starts_with("from=")) {
            if (!ParseNumber(t.substr(5), 0, 255, f.from)) return Error("from: 0 .. 255");
        } else {
            w.push_back(t);
        }
    }
    // The node stops at 254 because 255 is the broadcast number, not a single node.
    if (w.size() < 3 || w.size() > 5 || !ParseNumber(w[1], 0, 254, node))
        return Error("usage: fault N KIND [times] [gap] [cmd=C] [from=P]");
    if (!sim.OnLine(static_cast<std::uint8_t>(node))) return Error("no node " + std::string(w[1]) + " on the line");
    if (!ParseFaultKind(w[2], f.kind)) return Error("unknown fault " + std::string(w[2]));
    if (w.size() >= 4 && !ParseNumber(w[3], 1, MAX_FAULT_TIMES, f.times)) return Error("times: 1 .. 1000000");
    // Starts from the default in SimFault, so a command without a gap keeps it. A gap can only be
    // given after times.
    int gap = static_cast<int>(f.gap.count());
    if (w.size() >= 5 && !ParseNumber(w[4], 0, MAX_GAP_MS, gap)) return Error("gap: 0 .. 60000 ms");
    f.gap = std::chrono::milliseconds(gap);
    sim.Line().SetFault(static_cast<std::uint8_t>(node), f);
    return "ok";
}

std::string Pending(SimInstallation& sim, const std::vector<std::string_view>& w)
{
    SimAddress at;
    if (w.size() != 2 || !ParseSimAddress(w[1], at)) return Error("usage: pending A");
    auto door = sim.Door(at);
    if (!door) return Error("no door controller at " + std::string(w[1]));
    return "ok " + std::to_string(door->PendingEvents());
}

} // namespace

std::string RunSimCommand(SimInstallation& sim, std::string_view line, const platform::LocalTime& now)
{
    const auto w = Split(line);
    if (w.empty() || w[0][0] == '#') return {};
    if (w[0] == "event") return Event(sim, w, now);
    if (w[0] == "fault") return Fault(sim, w);
    if (w[0] == "pending") return Pending(sim, w);
    return Error("unknown command " + std::string(w[0]));
}
