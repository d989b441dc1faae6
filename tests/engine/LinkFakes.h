#pragma once
// Scripted stand-ins for the engine's roads, and recorders for what the engine does to them.
// Each test makes its own; nothing is shared between tests.

#include "server/engine/CMcuSio.h"
#include "protocol/ControllerFrame.h"
#include "tests/support/Hex.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace linkfakes {

// What happened to one fake line, and what its reads return.
struct LineLog {
    std::vector<std::string> calls;   // "DTR 1", "RTS 0", "Purge", "ClearError", "Read 250", "Close" ...
    // Entry i here and entry i of writeLimits come from the same Write call.
    std::vector<std::vector<std::uint8_t>> writes;
    std::vector<std::chrono::milliseconds> writeLimits;
    int configuredBaud = 0;
    LineTimeouts timeouts;
    // A failing write is still recorded in calls, writes and writeLimits; only the returned value
    // changes.
    bool writeFails = false;
    // One entry per read, in order; none left: the read times out with nothing.
    std::deque<std::vector<std::uint8_t>> replies;
    // Checked before replies, so a failing read leaves the scripted replies queued for later
    // reads.
    bool readFails = false;

    // Compares the whole string: after a read of up to 250 bytes, Count("Read 250") is 1 but
    // Count("Read") is 0.
    int Count(const std::string& call) const
    {
        int n = 0;
        for (const auto& c : calls) n += c == call;
        return n;
    }
};

class FakeLine final : public SerialLine {
public:
    explicit FakeLine(std::shared_ptr<LineLog> log) : log_(std::move(log)) {}
    // SerialLine is closed by destroying it, so "Close" appears when the last owner lets go of the
    // line.
    ~FakeLine() override { log_->calls.push_back("Close"); }

    bool Configure(int baud) override
    {
        log_->calls.push_back("Configure");
        log_->configuredBaud = baud;
        return true;
    }
    void SetTimeouts(const LineTimeouts& t) override
    {
        log_->calls.push_back("Timeouts");
        log_->timeouts = t;
    }
    bool Write(const std::uint8_t* data, std::size_t n, std::chrono::milliseconds limit) override
    {
        log_->calls.push_back("Write");
        log_->writes.emplace_back(data, data + n);
        log_->writeLimits.push_back(limit);
        return !log_->writeFails;
    }
    LineRead Read(std::uint8_t* buf, std::size_t max) override
    {
        // Logs the size asked for, not the number of bytes returned.
        log_->calls.push_back("Read " + std::to_string(max));
        if (log_->readFails) return {0, false};
        if (log_->replies.empty()) return {0, true};
        auto r = std::move(log_->replies.front());
        log_->replies.pop_front();
        // One entry serves one read. A 10-byte reply read with max 4 gives 4 bytes and the other 6
        // are lost, since the whole entry has already left the queue.
        const std::size_t n = std::min(r.size(), max);
        std::copy(r.begin(), r.begin() + static_cast<long>(n), buf);
        return {n, true};
    }
    void Purge() override { log_->calls.push_back("Purge"); }
    void ClearError() override { log_->calls.push_back("ClearError"); }
    void SetDtr(bool on) override { log_->calls.push_back(on ? "DTR 1" : "DTR 0"); }
    void SetRts(bool on) override { log_->calls.push_back(on ? "RTS 1" : "RTS 0"); }

private:
    std::shared_ptr<LineLog> log_;
};

// A serial line whose far end answers every written frame at once with the bytes `answer`
// gives (empty: silence).
using LineAnswer = std::function<std::vector<std::uint8_t>(const std::vector<std::uint8_t>& written)>;

// Holds a single reply: a second Write before a Read replaces the first one's answer. Unlike
// FakeLine it keeps no record; a test that needs one must make it inside the answer function.
class AnsweringLine final : public SerialLine {
public:
    explicit AnsweringLine(LineAnswer answer) : answer_(std::move(answer)) {}
    bool Configure(int) override { return true; }
    void SetTimeouts(const LineTimeouts&) override {}
    bool Write(const std::uint8_t* data, std::size_t n, std::chrono::milliseconds) override
    {
        pending_ = answer_(std::vector<std::uint8_t>(data, data + n));
        return true;
    }
    LineRead Read(std::uint8_t* buf, std::size_t max) override
    {
        // With nothing pending this is 0, and the read reports success with no bytes, just as
        // FakeLine does when its replies run out.
        const std::size_t n = std::min(pending_.size(), max);
        std::copy(pending_.begin(), pending_.begin() + static_cast<long>(n), buf);
        // Drops the part that did not fit in max as well, so each answer can be read once.
        pending_.clear();
        return {n, true};
    }
    void Purge() override {}
    void ClearError() override {}
    void SetDtr(bool) override {}
    void SetRts(bool) override {}

private:
    LineAnswer answer_;
    std::vector<std::uint8_t> pending_;
};

// Opens "COM1" onto an AnsweringLine.
class AnsweringOpener : public SerialOpener {
public:
    explicit AnsweringOpener(LineAnswer answer) : answer_(std::move(answer)) {}
    std::unique_ptr<SerialLine> Open(std::string_view comName, SerialOpenFailure*) override
    {
        return comName == "COM1" ? std::make_unique<AnsweringLine>(answer_) : nullptr;
    }

private:
    LineAnswer answer_;
};

// Opens the names in `openable`; records every name tried, in order.
class FakeOpener final : public SerialOpener {
public:
    explicit FakeOpener(std::set<std::string> openable = {}) : openable(std::move(openable)) {}
    std::unique_ptr<SerialLine> Open(std::string_view comName, SerialOpenFailure* failure) override
    {
        tried.emplace_back(comName);
        if (!openable.count(std::string(comName))) {
            if (failure) *failure = {"/dev/fake" + std::string(comName), "No such file or directory"};
            return nullptr;
        }
        auto log = std::make_shared<LineLog>();
        logs[std::string(comName)] = log;
        return std::make_unique<FakeLine>(log);
    }
    std::set<std::string> openable;
    std::vector<std::string> tried;
    std::map<std::string, std::shared_ptr<LineLog>> logs;
};

class FakeModemInfo final : public ModemInfo {
public:
    explicit FakeModemInfo(std::string name) : name_(std::move(name)) {}
    std::string GetModemName() override { return name_; }

private:
    std::string name_;
};

class FakeModemLine final : public ModemLine {
public:
    bool Connected() const override { return connected; }
    // Hands out the same line object at each call, so its log runs on across several connections.
    std::shared_ptr<SerialLine> CommLine() override { return connected ? line : nullptr; }
    int HangUp() override
    {
        ++hangUps;
        return 1;
    }
    void OnWriteFailure() override { ++writeFailures; }

    bool connected = false;
    // Must stay declared before line: members are initialized in declaration order, and line's
    // initializer copies this pointer.
    std::shared_ptr<LineLog> log = std::make_shared<LineLog>();
    std::shared_ptr<SerialLine> line = std::make_shared<FakeLine>(log);
    int hangUps = 0;
    int writeFailures = 0;
};

class FakeGsmRoad final : public GsmRoad {
public:
    // The node set decides only this answer; Transact accepts any node.
    bool HasModemPort(std::uint8_t node) const override { return nodes.count(node) != 0; }
    int Transact(std::uint8_t node, const std::uint8_t* payload, std::size_t n, std::uint8_t* rx,
                 std::size_t rxSize) override
    {
        calls.emplace_back(node, std::vector<std::uint8_t>(payload, payload + n));
        // Copies the shorter of the two lengths and leaves the rest of rx as it was: a 3-byte
        // reply into 8 bytes leaves the last 5 untouched. The copy happens even when result is set
        // to a failure.
        std::copy(reply.begin(), reply.begin() + static_cast<long>(std::min(reply.size(), rxSize)), rx);
        return result;
    }
    std::set<std::uint8_t> nodes;
    std::vector<std::pair<std::uint8_t, std::vector<std::uint8_t>>> calls;
    std::vector<std::uint8_t> reply;
    int result = 1;
};

// FakeTcpRoad::Transact fills this by position, so the order of the fields must match its
// initializer list; swapping port and form would still compile.
struct TcpCall {
    std::vector<std::uint8_t> frame;
    std::uint32_t address;
    std::int32_t port;
    std::int32_t form;
};

// Answers the addresses in `replies` with their reply; every other address fails.
class FakeTcpRoad final : public TcpRoad {
public:
    int Transact(const std::uint8_t* frame, std::size_t count, std::uint32_t address, std::int32_t port,
                 std::int32_t networkForm, std::uint8_t* rx, std::size_t rxSize) override
    {
        // Recorded before the address is looked up, so failed calls are listed too.
        calls.push_back({std::vector<std::uint8_t>(frame, frame + count), address, port, networkForm});
        auto it = replies.find(address);
        if (it == replies.end()) return 0;
        std::copy(it->second.begin(), it->second.begin() + static_cast<long>(std::min(it->second.size(), rxSize)), rx);
        return 1;
    }
    std::map<std::uint32_t, std::vector<std::uint8_t>> replies;
    std::vector<TcpCall> calls;
};

// Gives the same reply and result to each frame until the test changes them; the frame's content
// plays no part.
class FakeClientRoad final : public ClientRoad {
public:
    int Transact(const std::uint8_t* frame, std::size_t count, std::uint8_t* rx, std::size_t rxSize) override
    {
        frames.emplace_back(frame, frame + count);
        std::copy(reply.begin(), reply.begin() + static_cast<long>(std::min(reply.size(), rxSize)), rx);
        return result;
    }
    std::vector<std::vector<std::uint8_t>> frames;
    std::vector<std::uint8_t> reply;
    int result = 1;
};

class RecordingSleeper final : public LinkSleeper {
public:
    // Returns at once, so a test can check long waits without spending the time.
    void Sleep(std::chrono::milliseconds d) override { waits.push_back(d); }
    std::vector<std::chrono::milliseconds> waits;
};

// Records each icon with the link state at the moment it was shown (NO_LINK_STATE without an engine).
inline constexpr LinkState NO_LINK_STATE = static_cast<LinkState>(-1);
class RecordingIndicator final : public LinkIndicator {
public:
    // The engine is not owned and must outlive the calls to SetLinkIcon. LinkRig creates the
    // engine first and then passes its address here.
    explicit RecordingIndicator(const CMcuSio* sio = nullptr) : sio_(sio) {}
    void SetLinkIcon(int iconId) override
    {
        std::lock_guard lock(mutex_);
        // The state is read while the icon is being set, so a test can tell whether the engine
        // changed its state before or after showing the icon.
        shown.emplace_back(iconId, sio_ ? sio_->CurrentLinkState() : NO_LINK_STATE);
    }
    std::vector<int> Icons() const
    {
        std::lock_guard lock(mutex_);
        std::vector<int> v;
        for (auto& s : shown) v.push_back(s.first);
        return v;
    }
    // Reading this directly bypasses the lock. Use Icons() while another thread may still be
    // setting icons.
    std::vector<std::pair<int, LinkState>> shown;   // (icon, link state)

private:
    // Mutable so that the const Icons() can lock it.
    mutable std::mutex mutex_;
    const CMcuSio* sio_;
};

// A reply frame around a body (DID, code, data), without trailer.
inline std::vector<std::uint8_t> ReplyFrame(const std::string& bodyHex)
{
    const auto body = testsupport::FromHex(bodyHex);
    // Starts with room for the full overhead; the next line cuts the vector to the length
    // EncodeFrame returns.
    std::vector<std::uint8_t> f(body.size() + FRAME_OVERHEAD);
    f.resize(EncodeFrame(body.data(), body.size(), f.data(), f.size(), false));
    return f;
}

} // namespace linkfakes
