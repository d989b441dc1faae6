/*
 * Starts and stops the monitor thread and hands the serial port over to it and back. A start
 * reopens the port, sets its mode and builds the shared run before the thread exists, then waits
 * for the thread's started flag. A stop sets the request under the run's mutex, wakes the thread
 * and waits for its finished flag. run_ is set only between a start and its stop, which is how the
 * button tells which of the two to do.
 */
#include "monitor/PortMonitor.h"

#include "monitor/KestrinTexts.h"
#include "monitor/MonitorRun.h"

#include <system_error>

namespace {

// Waits until the run's flag is set or the time is up; true when it was set.
bool WaitForFlag(MonitorRun& run, bool MonitorRun::*flag, std::chrono::milliseconds limit)
{
    // The flag is tested before waiting too, so a signal that came earlier is not missed.
    std::unique_lock<std::mutex> lock(run.mutex);
    return run.changed.wait_for(lock, limit, [&] { return run.*flag; });
}

} // namespace

PortMonitor::PortMonitor(KestrinConnection& connection, std::shared_ptr<MonitorSink> sink,
                         std::shared_ptr<const platform::Clock> clock)
    : connection_(connection), sink_(std::move(sink)), clock_(std::move(clock))
{
}

PortMonitor::~PortMonitor()
{
    StopMonitor();
}

void PortMonitor::SetTimeouts(std::chrono::milliseconds start, std::chrono::milliseconds stop)
{
    startTimeout_ = start;
    stopTimeout_ = stop;
}

bool PortMonitor::IsRunning() const
{
    // A stop that timed out has already let go of run_, so this is false even if the old thread
    // works on; ThreadLeftRunning tells.
    return run_ && run_->running.load();
}

void PortMonitor::RestoreRequestMode()
{
    const KestrinApi& api = connection_.Api();
    api.SetCommType(connection_.Port(), SP_TYPE_FRAMED);
    api.ConfigPCommParity(connection_.Port(), REQUEST_BAUD, REQUEST_PARITY);
}

MonitorStartResult PortMonitor::OnStartStopMonitor(const MonitorSettings& settings)
{
    if (run_) {
        StopMonitor();
        return {MonitorStart::Stopped, {}};
    }
    // An earlier thread that never ended still reads the port: no second one beside it.
    if (leftRunning_) return {MonitorStart::NotStarted, {}};
    if (!IsSerialIndex(connection_.PortIndex())) return {MonitorStart::NeedSerialPort, TXT_SELECT_PORT};

    auto run = std::make_shared<MonitorRun>();
    run->api = connection_.Api();
    run->qrvMode = settings.qrvMode;
    run->sink = sink_;
    run->clock = clock_;
    if (settings.qrvMode) {
        run->semaphore = platform::NamedSemaphore::Open(QRV_SEMAPHORE_NAME);
        if (!run->semaphore) return {MonitorStart::NoServer, TXT_RUN_SERVER};
    }
    // From here on a failure closes the semaphore handle with `run`.
    connection_.ClosePort();
    if (!connection_.OpenPort()) return {MonitorStart::OpenFailed, connection_.OpenFailureMessage()};
    run->port = connection_.Port();
    const KestrinApi& api = connection_.Api();
    api.SetCommType(run->port, settings.peloxMode ? SP_TYPE_FRAMED : SP_TYPE_RAW);
    api.ConfigPCommParity(run->port, settings.baud, settings.parity);
    if (settings.qrvMode) {
        std::weak_ptr<MonitorSink> sink = sink_;
        run->gateway = std::make_unique<QrvGateway>(
            settings.dataFolder, *run->semaphore, *clock_,
            [sink](bool held) {
                if (auto s = sink.lock()) s->OnRecordsHeldBack(held);
            },
            qrvQueueLimit_);
        run->gateway->SetDropNotice([sink](std::uint64_t dropped) {
            if (auto s = sink.lock()) s->OnRecordsDropped(dropped);
        });
    }

    try {
        // The lambda holds its own share of the run, which keeps it alive after a detach. thread_
        // must not be joinable here, or the assignment would terminate the program; StopMonitor
        // joins or detaches it first.
        thread_ = std::thread([run] { MonitorThreadProc(*run); });
    } catch (const std::system_error&) {
        // The thread resets the port when it ends; with no thread, it has to happen here.
        RestoreRequestMode();
        return {MonitorStart::NotStarted, {}};
    }
    // Set before the wait, because StopMonitor does nothing without run_.
    run_ = run;
    if (!WaitForFlag(*run, &MonitorRun::started, startTimeout_)) {
        StopMonitor();
        return {MonitorStart::NotStarted, {}};
    }
    return {MonitorStart::Started, {}};
}

bool PortMonitor::StopMonitor()
{
    if (!run_) return true;
    std::shared_ptr<MonitorRun> run = std::move(run_);
    {
        // Without the lock the request could fall between the thread's test and its sleep, and the
        // wake-up would be lost.
        std::lock_guard<std::mutex> lock(run->mutex);
        run->stopRequest = true;
    }
    run->changed.notify_all();
    const bool ended = WaitForFlag(*run, &MonitorRun::finished, stopTimeout_);
    if (!ended) {
        // It keeps the port, the semaphore and its state through its own share of `run`.
        thread_.detach();
        // Nothing clears this again, so this object refuses every later start.
        leftRunning_ = true;
        return false;
    }
    thread_.join();
    // Read only after the join: the assembler has no lock and belongs to the thread until then.
    lastAssembler_ = run->assembler.Stats();
    if (run->gateway) lastGateway_ = run->gateway->Stats();
    // The gateway was built on the semaphore, so it goes first.
    run->gateway.reset();
    run->semaphore.reset();
    return true;
}
