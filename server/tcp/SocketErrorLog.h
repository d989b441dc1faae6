#pragma once
// Where the TCP/IP road reports its socket failures: the error log workbook (ErrorLog) in the
// engine, a recorder in tests. Called on the link thread; must not block for long.

#include <cstdint>
#include <string_view>

// The failing step of the TCP/IP road.
inline constexpr int TCP_STEP_CLOSE_OTHER = 0;   // closing a connection to another node
inline constexpr int TCP_STEP_CLOSE_LOST = 1;    // closing a connection found lost
inline constexpr int TCP_STEP_CONNECT = 2;       // connecting
inline constexpr int TCP_STEP_CLOSE_WRITE = 3;   // closing after a failed write
inline constexpr int TCP_STEP_CLOSE_READ = 4;    // closing after a failed read

class SocketErrorLog {
public:
    virtual ~SocketErrorLog() = default;
    // Logs a failure of `step` with the kit's error code; -1 means the calling thread's last
    // kit error, 0 logs nothing. hostText is the connection's address ("%d.%d.%d.%d").
    virtual void LogSocketError(int step, std::int64_t error, std::string_view hostText) = 0;
};

class NoSocketErrorLog final : public SocketErrorLog {
public:
    void LogSocketError(int, std::int64_t, std::string_view) override {}
};
