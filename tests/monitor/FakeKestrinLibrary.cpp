/*
 * Stands in for a C communication library by filling a table of function pointers with static
 * functions that log their calls and answer from queues set up by the test. The functions get no
 * context argument, so they reach the fake through one global pointer, and a fake must exist for
 * as long as the table is in use. Request and reply calls take from one queue, unprompted reads
 * from another, and an empty queue means failure with a count of 0. One mutex guards the log, the
 * queues and the read gate, so a test can steer a reader running on another thread.
 */
#include "tests/monitor/FakeKestrinLibrary.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {
// The fake that the static functions work on: the one constructed last, or null after its
// destruction.
FakeKestrinLibrary* g_fake = nullptr;

// Each step writes at most a space, two digits and the terminator, which just fills the four bytes
// of b.
std::string Hex(const std::uint8_t* p, std::size_t n)
{
    std::string s;
    char b[4];
    for (std::size_t i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, i ? " %02X" : "%02X", p[i]);
        s += b;
    }
    return s;
}
} // namespace

// As a nested type it may use the fake's private members, and its static functions fit into plain
// C function pointers.
struct FakeKestrinLibrary::Impl {
    // Takes the mutex itself. std::mutex is not recursive, so a caller must not hold it already.
    static void Log(std::string call)
    {
        std::lock_guard<std::mutex> lock(g_fake->mutex_);
        g_fake->calls_.push_back(std::move(call));
    }
    // The handle is just the address of a tag member: non-null and distinct from the socket
    // handle, and not read through by these functions.
    static PeloxPort* PortHandle() { return reinterpret_cast<PeloxPort*>(&g_fake->portTag_); }
    static PeloxSocket* SocketHandle() { return reinterpret_cast<PeloxSocket*>(&g_fake->socketTag_); }

    // Shared by the serial and socket exchange. On entry count is the request length, which must
    // be logged before it is overwritten with the reply length. A reply queued with ok false still
    // delivers its bytes and count, and then returns 0.
    static int32_t Exchange(const char* name, const uint8_t* request, uint8_t* reply, uint16_t* count)
    {
        Log(std::string(name) + "(" + Hex(request, *count) + ")");
        std::lock_guard<std::mutex> lock(g_fake->mutex_);
        *count = 0;
        if (g_fake->replies_.empty()) return 0;
        Reply r = std::move(g_fake->replies_.front());
        g_fake->replies_.pop_front();
        // The whole queued reply is copied, so the caller's buffer must be large enough for it.
        if (reply && !r.bytes.empty()) std::memcpy(reply, r.bytes.data(), r.bytes.size());
        *count = static_cast<uint16_t>(r.reportedCount >= 0 ? r.reportedCount : static_cast<int>(r.bytes.size()));
        return r.ok ? 1 : 0;
    }

    static int32_t IsPortAvailable(int32_t i)
    {
        Log("IsPortAvailable(" + std::to_string(i) + ")");
        return g_fake->availablePorts.count(i) ? 1 : 0;
    }
    static PeloxPort* CreatePPort()
    {
        Log("CreatePPort");
        return g_fake->createPortFails ? nullptr : PortHandle();
    }
    static int32_t DeletePPort(PeloxPort*)
    {
        Log("DeletePPort");
        return 1;
    }
    static int32_t ReadWritePComm(PeloxPort*, const uint8_t* req, uint8_t* reply, uint16_t* count)
    {
        return Exchange("ReadWritePComm", req, reply, count);
    }
    static int32_t OpenPComm(PeloxPort*, int32_t i)
    {
        Log("OpenPComm(" + std::to_string(i) + ")");
        return g_fake->openFails ? 0 : 1;
    }
    static int32_t ClosePComm(PeloxPort*)
    {
        Log("ClosePComm");
        return 1;
    }
    static uint32_t GetPCommStatus(PeloxPort*)
    {
        Log("GetPCommStatus");
        return 0;
    }
    static int32_t ConfigPComm(PeloxPort*, int32_t baud)
    {
        Log("ConfigPComm(" + std::to_string(baud) + ")");
        return 1;
    }
    static int32_t SetCommType(PeloxPort*, int32_t type)
    {
        Log("SetCommType(" + std::to_string(type) + ")");
        return 1;
    }
    static int32_t ConfigPCommParity(PeloxPort*, int32_t baud, int32_t parity)
    {
        Log("ConfigPCommParity(" + std::to_string(baud) + "," + std::to_string(parity) + ")");
        return 1;
    }
    // Not logged, only counted. The reader waits at the gate before it takes a batch, so a test
    // can hold it there while it queues data.
    static int32_t ReadPComm(PeloxPort*, uint8_t* buffer, uint16_t* count)
    {
        std::unique_lock<std::mutex> lock(g_fake->mutex_);
        ++g_fake->readersAtGate_;
        // Waiting releases the mutex, so the test can queue batches and open the gate meanwhile.
        g_fake->gateChanged_.wait(lock, [] { return !g_fake->gateClosed_; });
        --g_fake->readersAtGate_;
        ++g_fake->readCalls_;
        const uint16_t capacity = *count;
        *count = 0;
        if (g_fake->batches_.empty()) return 0;
        Batch b = std::move(g_fake->batches_.front());
        g_fake->batches_.pop_front();
        // An empty batch is one quiet read: it is used up and reported like an empty queue.
        if (b.bytes.empty()) return 0;
        // On entry count is the room in the buffer, and no more than that is copied.
        std::memcpy(buffer, b.bytes.data(), std::min<std::size_t>(b.bytes.size(), capacity));
        *count = static_cast<uint16_t>(b.reportedCount >= 0 ? b.reportedCount : static_cast<int>(b.bytes.size()));
        return 1;
    }
    static int32_t PSocketStartup()
    {
        Log("PSocketStartup");
        return g_fake->startupFails ? 0 : 1;
    }
    static int32_t PSocketCleanup()
    {
        Log("PSocketCleanup");
        return 1;
    }
    static PeloxSocket* CreatePSocket()
    {
        Log("CreatePSocket");
        return g_fake->createSocketFails ? nullptr : SocketHandle();
    }
    static int32_t DeletePSocket(PeloxSocket*)
    {
        Log("DeletePSocket");
        return 1;
    }
    static int32_t ConnectPSocket(PeloxSocket*, uint32_t address, int32_t port)
    {
        char b[48];
        // Address 0x0A000004 with port 4001 is logged as "ConnectPSocket(0A000004,4001)".
        std::snprintf(b, sizeof b, "ConnectPSocket(%08X,%d)", address, port);
        Log(b);
        return g_fake->connectFails ? 0 : 1;
    }
    static int32_t DisconnectPSocket(PeloxSocket*)
    {
        Log("DisconnectPSocket");
        return 1;
    }
    static uint32_t GetPSocketStatus(PeloxSocket*)
    {
        Log("GetPSocketStatus");
        return 0;
    }
    static int32_t ReadWritePSocket(PeloxSocket*, const uint8_t* req, uint8_t* reply, uint16_t* count)
    {
        return Exchange("ReadWritePSocket", req, reply, count);
    }
    static int32_t SetPSocketType(PeloxSocket*, int32_t type)
    {
        Log("SetPSocketType(" + std::to_string(type) + ")");
        return 1;
    }
};

FakeKestrinLibrary::FakeKestrinLibrary()
{
    g_fake = this;
    api_.IsPortAvailable = &Impl::IsPortAvailable;
    api_.CreatePPort = &Impl::CreatePPort;
    api_.DeletePPort = &Impl::DeletePPort;
    api_.ReadWritePComm = &Impl::ReadWritePComm;
    api_.OpenPComm = &Impl::OpenPComm;
    api_.ClosePComm = &Impl::ClosePComm;
    api_.GetPCommStatus = &Impl::GetPCommStatus;
    api_.ConfigPComm = &Impl::ConfigPComm;
    api_.SetCommType = &Impl::SetCommType;
    api_.ConfigPCommParity = &Impl::ConfigPCommParity;
    api_.ReadPComm = &Impl::ReadPComm;
    api_.PSocketStartup = &Impl::PSocketStartup;
    api_.PSocketCleanup = &Impl::PSocketCleanup;
    api_.CreatePSocket = &Impl::CreatePSocket;
    api_.DeletePSocket = &Impl::DeletePSocket;
    api_.ConnectPSocket = &Impl::ConnectPSocket;
    api_.DisconnectPSocket = &Impl::DisconnectPSocket;
    api_.GetPSocketStatus = &Impl::GetPSocketStatus;
    api_.ReadWritePSocket = &Impl::ReadWritePSocket;
    api_.SetPSocketType = &Impl::SetPSocketType;
}

FakeKestrinLibrary::~FakeKestrinLibrary()
{
    // A fake made later may have taken over the pointer; it must not be cut off by the end of an
    // older one.
    if (g_fake == this) g_fake = nullptr;
}

// A reportedCount of 0 or more is reported in place of the real size, so a test can make count and
// bytes disagree. A negative one means the real size.
void FakeKestrinLibrary::QueueReply(std::vector<std::uint8_t> reply, bool ok, int reportedCount)
{
    std::lock_guard<std::mutex> lock(mutex_);
    replies_.push_back({std::move(reply), ok, reportedCount});
}

void FakeKestrinLibrary::QueueBatch(std::vector<std::uint8_t> batch, int reportedCount)
{
    std::lock_guard<std::mutex> lock(mutex_);
    batches_.push_back({std::move(batch), reportedCount});
}

// Puts quiet reads between batches: with two of them queued ahead of a batch, that batch arrives
// on the third read.
void FakeKestrinLibrary::QueueSilence(int reads)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (int i = 0; i < reads; ++i) batches_.push_back({{}, -1});
}

// Holds back reads that have yet to reach the gate; one that has already passed is not affected.
void FakeKestrinLibrary::CloseReadGate()
{
    std::lock_guard<std::mutex> lock(mutex_);
    gateClosed_ = true;
}

void FakeKestrinLibrary::OpenReadGate()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        gateClosed_ = false;
    }
    // Notified after the mutex is released, so that the woken readers can take it at once.
    gateChanged_.notify_all();
}

// A reader enters and leaves the count under the same lock when the gate is open, so a value above
// 0 means that a thread really waited there.
int FakeKestrinLibrary::ReadersAtGate() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return readersAtGate_;
}

// ReadPComm keeps the mutex until it returns, so true also means that the last batch has been
// copied out. The reader may still be working on it.
bool FakeKestrinLibrary::BatchesTaken() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return batches_.empty();
}

std::vector<std::string> FakeKestrinLibrary::Calls() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
}

std::vector<std::string> FakeKestrinLibrary::CallsWithoutProbes() const
{
    std::vector<std::string> out;
    // Calls() locks and returns a copy, so the loop runs without the mutex. rfind with position 0
    // tests for the prefix only.
    for (const std::string& c : Calls())
        if (c.rfind("IsPortAvailable", 0) != 0) out.push_back(c);
    return out;
}

// Empties the log alone; queued replies, batches and the read count stay.
void FakeKestrinLibrary::ClearCalls()
{
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.clear();
}

// Counts reads that got past the gate, with or without data.
int FakeKestrinLibrary::ReadPCommCalls() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return readCalls_;
}
