#pragma once
// A scripted stand-in for PeloxComm and PeloxSocket behind a KestrinApi table: it records every
// call with its arguments (ReadPComm only counted, since the monitor polls it) and answers from
// a script. One instance at a time; the monitor thread and the test thread may use it at once.

#include "monitor/KestrinApi.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class FakeKestrinLibrary {
public:
    FakeKestrinLibrary();    // becomes the library behind Api()
    ~FakeKestrinLibrary();
    FakeKestrinLibrary(const FakeKestrinLibrary&) = delete;
    FakeKestrinLibrary& operator=(const FakeKestrinLibrary&) = delete;

    const KestrinApi& Api() const { return api_; }

    // Script, set before use.
    std::set<int> availablePorts{0};
    bool createPortFails = false;
    bool startupFails = false;
    bool createSocketFails = false;
    bool openFails = false;
    bool connectFails = false;

    // The next exchange's reply (ReadWritePComm or ReadWritePSocket); without one queued an
    // exchange fails with no reply. `reportedCount` above the bytes tells a longer reply.
    void QueueReply(std::vector<std::uint8_t> reply, bool ok = true, int reportedCount = -1);
    // What the next ReadPComm calls hand over, one batch per call; `reportedCount` as above.
    void QueueBatch(std::vector<std::uint8_t> batch, int reportedCount = -1);
    // The next n ReadPComm calls bring nothing.
    void QueueSilence(int reads);
    // ReadPComm blocks while the gate is closed (a thread that will not end).
    void CloseReadGate();
    void OpenReadGate();
    // How many ReadPComm calls wait at the closed gate now.
    int ReadersAtGate() const;
    // True once every queued batch has been handed over.
    bool BatchesTaken() const;

    // Calls as "Name(args)", in order.
    std::vector<std::string> Calls() const;
    // The calls other than IsPortAvailable.
    std::vector<std::string> CallsWithoutProbes() const;
    void ClearCalls();
    int ReadPCommCalls() const;

    // The implementations behind the table.
    struct Impl;

private:
    struct Reply {
        std::vector<std::uint8_t> bytes;
        bool ok;
        int reportedCount;
    };
    struct Batch {
        std::vector<std::uint8_t> bytes;   // empty: a silent read
        int reportedCount;
    };
    friend struct Impl;

    KestrinApi api_;
    mutable std::mutex mutex_;
    std::condition_variable gateChanged_;
    bool gateClosed_ = false;
    int readersAtGate_ = 0;
    std::vector<std::string> calls_;
    std::deque<Reply> replies_;
    std::deque<Batch> batches_;
    int readCalls_ = 0;
    char portTag_ = 0, socketTag_ = 0;   // their addresses are the handles
};
