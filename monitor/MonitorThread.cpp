// MonitorThreadProc: the monitor thread's loop.

#include "monitor/MonitorRun.h"
#include "monitor/PortMonitor.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace {

// The monitor should not lose bytes to the window thread; raised where allowed, else as is.
constexpr int MONITOR_NICE_BOOST = 2;

void RaiseMonitorPriority()
{
    const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, tid);
    if (errno == 0) ::setpriority(PRIO_PROCESS, tid, nice - MONITOR_NICE_BOOST);
}

void Signal(MonitorRun& run, bool MonitorRun::*flag)
{
    {
        std::lock_guard<std::mutex> lock(run.mutex);
        run.*flag = true;
    }
    run.changed.notify_all();
}

// The pause of one pass; the stop request ends it at once.
void Pause(MonitorRun& run, std::chrono::milliseconds interval)
{
    std::unique_lock<std::mutex> lock(run.mutex);
    run.changed.wait_for(lock, interval, [&] { return run.stopRequest; });
}

// True when a longer pause loses nothing: the line has been silent for a while, and in QRV
// mode no record is half collected and none waits to be written.
bool MayPauseLonger(const MonitorRun& run, int quietReads)
{
    if (quietReads <= QRV_SILENT_READS) return false;
    return !run.qrvMode || (run.assembler.Length() == 0 && run.gateway->Queued() == 0);
}

bool StopRequested(MonitorRun& run)
{
    std::lock_guard<std::mutex> lock(run.mutex);
    return run.stopRequest;
}

} // namespace

int MonitorThreadProc(MonitorRun& run)
{
    RaiseMonitorPriority();
    int idle = 0;         // empty reads in a row, as QRV mode counts them
    int quietReads = 0;   // the same, not reset by dropping a partial record
    std::array<std::uint8_t, MONITOR_READ_CAPACITY> area{};
    std::vector<CqrvMsg> decoded;
    run.running = true;
    Signal(run, &MonitorRun::started);

    for (;;) {
        Pause(run, MayPauseLonger(run, quietReads) ? MONITOR_IDLE_POLL_INTERVAL : MONITOR_POLL_INTERVAL);
        if (run.qrvMode) {
            if (idle > QRV_SILENT_READS) {
                idle = 0;
                run.assembler.DropPartial();
            }
            if (run.gateway->Queued() > 0) run.gateway->WriteQrvRecord();
        }
        if (StopRequested(run)) break;

        std::uint16_t count = MONITOR_READ_CAPACITY;
        if (run.api.ReadPComm(run.port, area.data(), &count) != 0 && count > 0) {
            idle = 0;
            quietReads = 0;
            // count may tell how much more was held; those bytes are gone.
            const std::size_t n = std::min<std::size_t>(count, area.size());
            if (run.qrvMode) {
                decoded.clear();
                run.assembler.AssembleQrvText(area.data(), n, decoded);
                for (const CqrvMsg& m : decoded) run.gateway->Enqueue(m);
            } else if (run.sink) {
                run.sink->OnMonitorBatch(std::vector<std::uint8_t>(area.begin(), area.begin() + static_cast<long>(n)));
            }
        } else {
            // Only "more than 10" matters, so the counts stop there.
            if (idle <= QRV_SILENT_READS) ++idle;
            if (quietReads <= QRV_SILENT_READS) ++quietReads;
        }
    }

    if (run.qrvMode) run.gateway->Flush();
    run.api.SetCommType(run.port, SP_TYPE_FRAMED);
    run.api.ConfigPCommParity(run.port, REQUEST_BAUD, REQUEST_PARITY);
    run.running = false;
    Signal(run, &MonitorRun::finished);
    return 0;
}
