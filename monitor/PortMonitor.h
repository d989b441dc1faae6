#pragma once
// Port monitoring: "Start &Moni" / "Stop Moni" and the monitor thread (MonitorThreadProc).
//
// The thread asks PeloxComm for received bytes every 10 ms. In normal mode each batch goes to
// the sink (and so to the log, one line per batch); in QRV mode the batches are cut into
// alarm-panel records, which the same thread writes into the message files. When monitoring
// ends the port is put back framed at 9600 baud without parity for the request sender.
//
// OnStartStopMonitor and StopMonitor run on the window thread. While the thread runs it alone
// uses the port object; the window thread leaves the connection alone. Every start step that
// fails gives back what the earlier ones took; the start waits a bounded time for the thread,
// the stop waits up to 10 s and then joins it. A thread that does not end in time keeps what it
// uses (the run's state is shared with it) and is never joined or freed under it.

#include "monitor/KestrinConnection.h"
#include "monitor/MonitorSettings.h"
#include "monitor/MonitorSink.h"
#include "monitor/QrvAssembler.h"
#include "monitor/QrvGateway.h"
#include "platform/Clock.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

inline constexpr std::chrono::milliseconds MONITOR_POLL_INTERVAL{10};
// Once the line has been silent for more than QRV_SILENT_READS reads (and nothing is being
// collected or waits to be written), the thread asks less often: a timed wake-up costs tens of
// microseconds, and 100 a second would keep an idle monitor busy. At 57,600 baud at most 288
// bytes come in one such pause, well inside the 512 bytes of one read.
inline constexpr std::chrono::milliseconds MONITOR_IDLE_POLL_INTERVAL{50};
inline constexpr std::chrono::milliseconds MONITOR_START_TIMEOUT{5000};
inline constexpr std::chrono::milliseconds MONITOR_STOP_TIMEOUT{10000};
// The receive area of one read.
inline constexpr std::uint16_t MONITOR_READ_CAPACITY = 512;
// More empty reads than this in a row (about 120 ms of silence) drop a partial record.
inline constexpr int QRV_SILENT_READS = 10;
// What the request sender needs when monitoring ends.
inline constexpr int REQUEST_BAUD = 9600;
inline constexpr int REQUEST_PARITY = 0;

enum class MonitorStart {
    Started,
    Stopped,          // it was running: this press stopped it
    NeedSerialPort,   // the TCP/IP road is selected
    NoServer,         // QRV mode and no "McuMsgServer": 537Server is not running
    OpenFailed,       // the port cannot be opened
    NotStarted,       // the thread could not be started (or an earlier one still holds the port)
};

struct MonitorStartResult {
    MonitorStart outcome = MonitorStart::NotStarted;
    std::string message;   // for a message box; empty: none
};

struct MonitorRun;   // the state the window thread shares with one monitor thread

class PortMonitor {
public:
    // `connection` must outlive the monitor; `sink` and `clock` are shared with the thread.
    PortMonitor(KestrinConnection& connection, std::shared_ptr<MonitorSink> sink,
                std::shared_ptr<const platform::Clock> clock);
    ~PortMonitor();   // stops a running monitor
    PortMonitor(const PortMonitor&) = delete;
    PortMonitor& operator=(const PortMonitor&) = delete;

    // The command of button 1005: stops a running monitor, else starts one.
    MonitorStartResult OnStartStopMonitor(const MonitorSettings& settings);
    // Ends a running monitor. True when the thread ended within MONITOR_STOP_TIMEOUT (or none
    // ran); false when it is still running and keeps the port.
    bool StopMonitor();

    // The thread's own flag: set while it runs.
    bool IsRunning() const;
    // A stop ran out of time: the old thread may still use the port object.
    bool ThreadLeftRunning() const { return leftRunning_; }

    // Figures of the last QRV run, taken when it stopped.
    const QrvAssembler::Counters& LastAssemblerStats() const { return lastAssembler_; }
    const QrvGateway::Counters& LastGatewayStats() const { return lastGateway_; }

    // Test seam: the wait for the thread's start and end.
    void SetTimeouts(std::chrono::milliseconds start, std::chrono::milliseconds stop);
    // Test seam: the QRV queue's bound for the runs started later.
    void SetQrvQueueLimit(std::size_t limit) { qrvQueueLimit_ = limit; }

private:
    void RestoreRequestMode();

    KestrinConnection& connection_;
    std::shared_ptr<MonitorSink> sink_;
    std::shared_ptr<const platform::Clock> clock_;
    std::shared_ptr<MonitorRun> run_;
    std::thread thread_;
    bool leftRunning_ = false;
    std::chrono::milliseconds startTimeout_ = MONITOR_START_TIMEOUT;
    std::chrono::milliseconds stopTimeout_ = MONITOR_STOP_TIMEOUT;
    std::size_t qrvQueueLimit_ = QRV_QUEUE_LIMIT;
    QrvAssembler::Counters lastAssembler_;
    QrvGateway::Counters lastGateway_;
};

// The thread's body; returns 0.
int MonitorThreadProc(MonitorRun& run);
