#pragma once
// A simulated alarm panel on a pty: the slave side is the COM port the code under test opens;
// the panel prints its 64-character text records (and whatever else a test queues: noise,
// broken records) on the master side, in order, optionally paced like a real line.
//
// The record as the panel prints it (offsets):
//   0 '*', 1 ' ', 2-5 year, 6 '/', 7-8 month, 9 '/', 10-11 day, 12 ' ', 13-14 hour, 15 ':',
//   16-17 minute, 18 ':', 19-20 second, 21-22 CR LF, 23-28 "Node: ", 29 node digit, 30-31
//   blanks, 32-38 number (left-aligned, blank-filled), 39 blank, 40-51 event text (blank-
//   filled), 52-63 six CR LF pairs.
// The test thread and the panel's thread may call it at the same time.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

inline constexpr std::size_t SIM_QRV_RECORD_SIZE = 64;

struct SimQrvRecord {
    int year = 2024, month = 5, day = 17;   // printed "%04d", "%02d", "%02d"
    int hour = 8, minute = 30, second = 15;
    int node = 1;                           // one digit
    std::string number = "0001234";         // up to 7 characters
    std::string eventText = "ZONE1 ALARM";  // up to 12 characters
};

class SimAlarmPanel {
public:
    SimAlarmPanel();    // creates the pty; throws std::runtime_error when none can be made
    ~SimAlarmPanel();   // stops the thread
    SimAlarmPanel(const SimAlarmPanel&) = delete;
    SimAlarmPanel& operator=(const SimAlarmPanel&) = delete;

    const std::filesystem::path& SlavePath() const;

    // The 64 characters of a record.
    static std::string MakeRecord(const SimQrvRecord& r);

    // Queues bytes to print after what is queued already. Any thread.
    void Send(std::string_view bytes);
    void SendRecord(const SimQrvRecord& r) { Send(MakeRecord(r)); }
    // Bytes per second the panel prints at (5760 is 57600 baud with 8N1); 0: as fast as the
    // line takes them (the default).
    void SetPace(unsigned bytesPerSecond);

    void Start();
    void Stop();   // returns promptly; what is still queued stays queued

    std::uint64_t BytesWritten() const;
    // True when everything queued has been printed.
    bool Idle() const;
    // CPU time the panel's thread has used so far; for benchmarks that must not count it.
    std::chrono::nanoseconds ThreadCpuTime() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
