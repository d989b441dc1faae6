#pragma once
// Stand-ins for what the engine's link thread talks to: a scripted road behind a fake serial
// line (replies per node, every frame recorded byte for byte), a recording event sink, a
// request-file service, GSM rules, the shell's notifier and a sleeper that never sleeps. All are
// safe to use from the link thread and the test thread at once. Each test makes its own.

#include "server/engine/CMcuSio.h"
#include "protocol/ControllerFrame.h"
#include "tests/engine/LinkFakes.h"
#include "tests/support/Hex.h"

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace enginefakes {

// Replies by node: a reply body is DID, reply code, data in hex; "" is silence. A node's
// queued replies go first, then its standing reply; a node with neither is silent.
class ScriptedRoad {
public:
    void Queue(std::uint8_t node, const std::string& bodyHex)
    {
        std::lock_guard lock(mutex_);
        queued_[node].push_back(bodyHex);
    }
    void Standing(std::uint8_t node, const std::string& bodyHex)
    {
        std::lock_guard lock(mutex_);
        standing_[node] = bodyHex;
    }
    void Silence(std::uint8_t node)
    {
        std::lock_guard lock(mutex_);
        standing_.erase(node);
        queued_.erase(node);
    }

    // Called with every written frame before it is answered, on the writing thread; set before
    // the link thread runs.
    std::function<void(const std::vector<std::uint8_t>&)> onFrame;

    // The reply frame (without trailer) for a written frame, empty for silence.
    std::vector<std::uint8_t> Answer(const std::vector<std::uint8_t>& frame)
    {
        if (onFrame) onFrame(frame);
        std::lock_guard lock(mutex_);
        frames_.push_back(frame);
        if (frame.size() < 4) return {};
        const std::uint8_t did = frame[2];
        std::string body;
        auto q = queued_.find(did);
        if (q != queued_.end() && !q->second.empty()) {
            body = q->second.front();
            q->second.pop_front();
        } else if (auto s = standing_.find(did); s != standing_.end()) {
            body = s->second;
        }
        if (body.empty()) return {};
        const auto b = testsupport::FromHex(body);
        std::vector<std::uint8_t> out(b.size() + FRAME_OVERHEAD);
        out.resize(EncodeFrame(b.data(), b.size(), out.data(), out.size(), false));
        return out;
    }

    // Every frame written so far, as hex (0x7E .. SUM and the trailer).
    std::vector<std::string> Frames() const
    {
        std::lock_guard lock(mutex_);
        std::vector<std::string> v;
        for (const auto& f : frames_) v.push_back(testsupport::ToHex(f));
        return v;
    }
    // The request bodies (DID, CTL, data) written so far, as hex.
    std::vector<std::string> Bodies() const
    {
        std::lock_guard lock(mutex_);
        std::vector<std::string> v;
        for (const auto& f : frames_)
            if (f.size() >= 5) v.push_back(testsupport::ToHex(f.data() + 2, f[1] - 2u));
        return v;
    }
    // The DIDs of the frames written so far.
    std::vector<int> Dids() const
    {
        std::lock_guard lock(mutex_);
        std::vector<int> v;
        for (const auto& f : frames_)
            if (f.size() > 2) v.push_back(f[2]);
        return v;
    }
    std::size_t FrameCount() const
    {
        std::lock_guard lock(mutex_);
        return frames_.size();
    }
    void ClearFrames()
    {
        std::lock_guard lock(mutex_);
        frames_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::map<std::uint8_t, std::deque<std::string>> queued_;
    std::map<std::uint8_t, std::string> standing_;
    std::vector<std::vector<std::uint8_t>> frames_;
};

// Opens "COM1" onto the scripted road: a write is answered at once.
class ScriptedOpener final : public linkfakes::AnsweringOpener {
public:
    explicit ScriptedOpener(std::shared_ptr<ScriptedRoad> road)
        : AnsweringOpener([road](const std::vector<std::uint8_t>& frame) { return road->Answer(frame); })
    {
    }
};

// The request-file road of LINK_VIA_SERVER, onto the scripted road.
class ScriptedClientRoad final : public ClientRoad {
public:
    explicit ScriptedClientRoad(std::shared_ptr<ScriptedRoad> road) : road_(std::move(road)) {}
    int Transact(const std::uint8_t* frame, std::size_t count, std::uint8_t* rx, std::size_t rxSize) override
    {
        const auto reply = road_->Answer(std::vector<std::uint8_t>(frame, frame + count));
        std::copy(reply.begin(), reply.begin() + static_cast<long>(std::min(reply.size(), rxSize)), rx);
        return reply.empty() ? 0 : 1;
    }

private:
    std::shared_ptr<ScriptedRoad> road_;
};

// A TCP/IP road that reaches nobody and counts the dropped connections.
class CountingTcpRoad final : public TcpRoad {
public:
    int Transact(const std::uint8_t*, std::size_t, std::uint32_t, std::int32_t, std::int32_t, std::uint8_t*,
                 std::size_t) override
    {
        if (onTransact) onTransact();
        return 0;
    }
    std::function<void()> onTransact;   // set before the link thread runs
    void Disconnect() override { ++disconnects; }
    std::atomic<int> disconnects{0};
};

struct StoredEvent {
    std::uint8_t node;
    std::string frame;   // from LEN on, hex
    int rePolls;
};
struct ReaderEvent {
    std::uint8_t controller;
    std::uint8_t sub;
    std::string frame;
};

class RecordingEventSink final : public EventSink {
public:
    // Decides each polled event; Stored when not set.
    std::function<EventSinkResult(const StoredEvent&)> judge;
    bool storeReaderEvents = true;
    // Runs as a reader event arrives (on the link thread), before it is judged.
    std::function<void()> onReaderEvent;

    EventSinkResult StoreEvent(std::uint8_t node, std::span<const std::uint8_t> frame, int rePolls) override
    {
        StoredEvent e{node, testsupport::ToHex(frame.data(), frame.size()), rePolls};
        std::lock_guard lock(mutex_);
        events_.push_back(e);
        return judge ? judge(e) : EventSinkResult::Stored;
    }
    bool StoreReaderEvent(std::uint8_t controller, std::uint8_t sub, std::span<const std::uint8_t> frame) override
    {
        if (onReaderEvent) onReaderEvent();
        std::lock_guard lock(mutex_);
        readerEvents_.push_back({controller, sub, testsupport::ToHex(frame.data(), frame.size())});
        return storeReaderEvents;
    }
    bool WriteSystemRecord(std::uint8_t node, std::uint8_t code) override
    {
        std::lock_guard lock(mutex_);
        systemRecords_.emplace_back(node, code);
        return true;
    }

    std::vector<StoredEvent> Events() const
    {
        std::lock_guard lock(mutex_);
        return events_;
    }
    std::vector<ReaderEvent> ReaderEvents() const
    {
        std::lock_guard lock(mutex_);
        return readerEvents_;
    }
    std::vector<std::pair<int, int>> SystemRecords() const
    {
        std::lock_guard lock(mutex_);
        std::vector<std::pair<int, int>> v;
        for (auto [n, c] : systemRecords_) v.emplace_back(n, c);
        return v;
    }

private:
    mutable std::mutex mutex_;
    std::vector<StoredEvent> events_;
    std::vector<ReaderEvent> readerEvents_;
    std::vector<std::pair<std::uint8_t, std::uint8_t>> systemRecords_;
};

// Answers a request file when told to.
class RecordingRequestFile final : public RequestFileService {
public:
    bool Serve(CMcuSio&) override
    {
        ++offers;
        return answer.load();
    }
    std::atomic<bool> answer{false};
    std::atomic<int> offers{0};
};

// GSM rules: the nodes in `nodes` have a modem port; their frames go to the scripted road
// too (unframed payload, framed here the way the serial library would, without trailer).
class ScriptedGsm final : public GsmRoad {
public:
    explicit ScriptedGsm(std::shared_ptr<ScriptedRoad> road) : road_(std::move(road)) {}
    bool HasModemPort(std::uint8_t node) const override { return nodes.count(node) != 0; }
    int Transact(std::uint8_t, const std::uint8_t* payload, std::size_t n, std::uint8_t* rx, std::size_t rxSize) override
    {
        std::vector<std::uint8_t> frame(n + FRAME_OVERHEAD);
        frame.resize(EncodeFrame(payload, n, frame.data(), frame.size(), false));
        const auto reply = road_->Answer(frame);
        std::copy(reply.begin(), reply.begin() + static_cast<long>(std::min(reply.size(), rxSize)), rx);
        return reply.empty() ? 0 : 1;
    }
    int Start() override { return startResult; }
    void AfterPollEvent(std::uint8_t node) override { afterEvent.push_back(node); }
    bool AfterEmptyPoll(std::uint8_t node) override
    {
        afterEmpty.push_back(node);
        return stayOnNode;
    }

    std::set<std::uint8_t> nodes;
    int startResult = 1;
    bool stayOnNode = false;
    std::vector<int> afterEvent, afterEmpty;

private:
    std::shared_ptr<ScriptedRoad> road_;
};

class RecordingNotifier final : public EngineNotifier {
public:
    void ShowMessage(std::string_view text) override
    {
        std::lock_guard lock(mutex_);
        messages_.emplace_back(text);
    }
    void SetWaitCursor(bool on) override { cursorOn = on; }
    std::vector<std::string> Messages() const
    {
        std::lock_guard lock(mutex_);
        return messages_;
    }
    std::atomic<bool> cursorOn{false};

private:
    mutable std::mutex mutex_;
    std::vector<std::string> messages_;
};

class RecordingErrorLog final : public EngineErrorLog {
public:
    void Open(const std::filesystem::path&) override { rows.push_back("537Server Startup"); }
    void Insert(std::string_view text) override { rows.emplace_back(text); }
    std::vector<std::string> rows;   // user-interface thread only
};

// Never sleeps; counts what it was asked to wait.
class NoSleep final : public LinkSleeper {
public:
    void Sleep(std::chrono::milliseconds d) override
    {
        std::lock_guard lock(mutex_);
        ++waits_[d.count()];
    }
    int Count(std::chrono::milliseconds d) const
    {
        std::lock_guard lock(mutex_);
        auto it = waits_.find(d.count());
        return it == waits_.end() ? 0 : it->second;
    }

private:
    mutable std::mutex mutex_;
    std::map<long long, int> waits_;
};

} // namespace enginefakes
