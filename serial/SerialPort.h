#pragma once
// One serial port object: the device, its reader thread, the receive state and the status
// word behind a PeloxComm handle.
//
// The reader thread receives all the time the port is open. In framed mode it reads exactly
// what the parser can use next, so a reply is recognised the moment its last byte is read; in
// raw mode it reads bursts (a burst ends after 25 ms of quiet). A transaction writes, then
// waits on a condition that the reader signals when a result bit is set.
//
// Threads: Open, Configure, Transact, Close and the destructor are called by one thread at a
// time (the owner's); Read (the hand-over), Status and SetCommType may be called from any
// thread. Whenever the port must touch the device while no read may be running (purge at a
// transaction's start, configure), it parks the reader between two reads.

#include "serial/ReceiveState.h"
#include "serial/SerialLink.h"
#include "serial/SerialTimings.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace serial {

class SerialPort {
public:
    using TimeSource = std::function<std::chrono::steady_clock::time_point()>;

    // A closed port over the given device (not null). `now` dates the received chunks and
    // `replyWait` bounds an exchange's wait for its result (tests pass their own).
    explicit SerialPort(std::unique_ptr<SerialLink> link, TimeSource now = std::chrono::steady_clock::now,
                        std::chrono::milliseconds replyWait = kReplyWait);
    ~SerialPort();   // closes
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // True when "COM<index+1>" exists and can be opened exclusively now.
    static bool IsPortAvailable(int index);

    // Sets framed mode, closes an open port, opens "COM<index+1>" at 9600 baud without parity
    // and starts the reader. False leaves the port closed.
    bool Open(int index);
    // Stops the reader (woken at once, joined) and closes the device. Always true.
    bool Close();
    bool IsOpen() const { return open_.load(std::memory_order_acquire); }
    int PortIndex() const { return portIndex_; }

    // Baud 2400..57600 (others keep the rate), parity 0/1/2 (others keep the parity); raises
    // DTR and RTS and purges. Nothing happens on a closed port.
    void Configure(int baud, int parity);
    // SP_TYPE_FRAMED, anything else counts as raw. Takes effect with the next chunk.
    void SetCommType(int commType) { commType_.store(commType, std::memory_order_release); }
    int CommType() const { return commType_.load(std::memory_order_acquire); }

    // One exchange: count holds the request length on entry and the reply length on return.
    // reply may be null (write only). Returns the status word.
    std::uint32_t Transact(const std::uint8_t* request, std::uint8_t* reply, std::uint16_t& count);
    // The hand-over: count holds the capacity on entry, the number of bytes held on return.
    // Returns that number (0: nothing handed over).
    std::uint16_t Read(std::uint8_t* buffer, std::uint16_t& count);

    std::uint32_t Status() const { return rx_.Status(); }
    // Bytes held for the next hand-over, and what the receive side dropped; any thread.
    std::uint16_t Held() const;
    ReceiveState::Counters ReceiveCounters() const;

private:
    using Lock = std::unique_lock<std::mutex>;

    void ReaderThread();
    // One turn of the reader, from reading to handing the chunk on. Lock held on entry/exit.
    void ReadOnce(Lock& lk);
    // Holds the reader outside Read until ReleaseReader; lock held.
    void ParkReader(Lock& lk);
    void ReleaseReader(Lock& lk);
    void StopReader();
    void ConfigureDevice(int baud, int parity);
    // Waits (bounded) until a request written without waiting for a reply has gone out.
    void WaitForTransmit();

    std::unique_ptr<SerialLink> link_;
    const TimeSource now_;
    const std::chrono::milliseconds replyWait_;

    mutable std::mutex lock_;              // guards what follows up to the buffers
    std::condition_variable notice_;       // a result bit is set; the reader parked or ended
    std::condition_variable resume_;       // the reader may go on (or stop)
    ReceiveState rx_;
    std::uint64_t generation_ = 0;         // counts resets; a chunk read before one is stale
    int holds_ = 0;                        // callers that want the reader parked
    bool readerParked_ = false;
    bool readerInRead_ = false;
    bool readerFinished_ = true;
    std::chrono::steady_clock::time_point lastChunk_{};

    std::thread reader_;
    std::atomic<bool> keepRunning_{false};
    std::atomic<bool> open_{false};
    std::atomic<int> commType_;
    int portIndex_ = -1;
    int baud_ = kOpenBaud;
    // The device takes a write into its queue at once; a write-only request is on the line
    // until about then, and a purge before it would cut it off. Owner's thread only.
    std::chrono::steady_clock::time_point transmitEnd_{};
    // The last write did not finish: the next transaction's purge aborts it. Owner's thread.
    bool writeUnfinished_ = false;

    std::array<std::uint8_t, kTransmitBufferSize> tx_{};
    std::array<std::uint8_t, kReadChunk> chunk_{};   // the reader's own buffer
};

} // namespace serial
