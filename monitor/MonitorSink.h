#pragma once
// Where the monitor thread hands what it has to the window thread. The monitor thread never
// touches a widget: the dialog's sink passes copies on through queued signals, so a stop that
// waits for the thread can never wait on the window thread in turn.

#include <cstdint>
#include <vector>

class MonitorSink {
public:
    virtual ~MonitorSink() = default;
    // A batch of received bytes in normal mode, in the order they came (monitor thread).
    virtual void OnMonitorBatch(std::vector<std::uint8_t> bytes) = 0;
    // QRV mode: alarm-panel records started (true) or stopped (false) being held back
    // (monitor thread).
    virtual void OnRecordsHeldBack(bool heldBack) = 0;
    // QRV mode: a record was dropped because the queue was full; the drops of this run so far
    // (monitor thread).
    virtual void OnRecordsDropped(std::uint64_t droppedSoFar) = 0;
};
