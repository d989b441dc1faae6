#pragma once
// A scripted serial device for SerialPort tests: a test queues what the next reads return
// (bytes, a line error, a failure), answers writes through a callback, and can make a read
// that is aborted return bytes instead, as a read does that completed just before a purge.
// Honours the SerialLink contract: Purge discards what is queued and aborts a blocked Read;
// Interrupt aborts a blocked Read only (a wake with no Read running is lost).

#include "serial/SerialLink.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

class FakeSerialLink final : public serial::SerialLink {
public:
    using Bytes = std::vector<std::uint8_t>;

    // Shared with the test after the port takes ownership of the link.
    struct Script {
        std::mutex mutex;
        std::condition_variable changed;
        std::deque<platform::ReadResult> events;   // status and, for Ok, a byte count in `bytes`
        std::deque<Bytes> bytes;                   // data of the queued Ok events
        std::function<void(const Bytes&)> onWrite; // called with each write, lock not held
        Bytes staleOnAbort;                        // returned by the next aborted read, once
        bool failReadsAtOnce = false;              // a broken device
        bool open = false;
        bool failOpen = false;
        int readsInProgress = 0;
        int reads = 0;
        int purges = 0;
        std::vector<Bytes> writes;

        void PushBytes(const Bytes& b);
        void PushLineError();
    };

    explicit FakeSerialLink(std::shared_ptr<Script> script) : s_(std::move(script)) {}

    bool Open(std::string_view) override;
    void Close() override;
    bool Configure(int, int) override { return true; }
    void SetDtr(bool) override {}
    void SetRts(bool) override {}
    void Purge() override;
    void PurgeInput() override { Purge(); }   // nothing written is kept here anyway
    void Interrupt() override;
    long Write(const std::uint8_t* data, std::size_t n, std::chrono::milliseconds timeout) override;
    platform::ReadResult Read(std::uint8_t* buf, std::size_t max, const platform::ReadTimeouts& timeouts) override;

private:
    std::shared_ptr<Script> s_;
    bool abort_ = false;   // guarded by s_->mutex
};
