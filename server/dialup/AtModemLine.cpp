/*
 * Runs calls on an AT modem and reports their progress as line events. Opening tests the modem and
 * then publishes the port; dialling starts a worker that sends the number, turns result codes into
 * call states and, once connected, watches the carrier. Dropping or closing first stops that
 * worker, then takes the call out of the shared fields and kills it. Dropping also hangs up and
 * keeps the port. Events go out with neither the mutex nor the port's io lock held, so a listener
 * may drop the call from inside its callback.
 */
#include "server/dialup/AtModemLine.h"

#include "server/dialup/DialString.h"

namespace {

constexpr std::string_view AT_CHECK = "AT";
constexpr std::string_view AT_VERBOSE_NO_ECHO = "ATE0V1";
constexpr std::string_view AT_DIAL = "ATD";
constexpr std::string_view AT_ESCAPE = "+++";
constexpr std::string_view AT_HANG_UP = "ATH";
constexpr std::string_view AT_ABORT = "\r";   // any character ends a dial in progress
constexpr std::uint32_t DIAL_REQUEST_ID = 1;
constexpr std::size_t READ_CHUNK = 128;

bool WriteAll(AtModemPort& port, std::string_view s)
{
    const long w = port.device.Write(reinterpret_cast<const std::uint8_t*>(s.data()), s.size(), AT_WRITE_LIMIT);
    return w >= 0 && static_cast<std::size_t>(w) == s.size();
}

} // namespace

AtModemLine::AtModemLine(LineEvents& events, std::shared_ptr<LinkSleeper> sleeper)
    : events_(events), sleeper_(sleeper ? std::move(sleeper) : std::make_shared<RealSleeper>())
{
}

AtModemLine::~AtModemLine()
{
    Close();
    if (worker_.joinable()) worker_.join();
}

void AtModemLine::SetCarrierProbe(CarrierProbe probe)
{
    std::lock_guard lock(mutex_);
    probe_ = std::move(probe);
}

bool AtModemLine::IsOpen() const
{
    std::lock_guard lock(mutex_);
    return port_ != nullptr;
}

std::shared_ptr<AtCallLine> AtModemLine::CallLine() const
{
    std::lock_guard lock(mutex_);
    // While dialling, `call_` already exists but is not handed out; the line is given only from
    // the connect until the loss or the drop.
    return connected_ ? call_ : nullptr;
}

void AtModemLine::Emit(std::uint32_t message, std::uint32_t p1, std::uint32_t p2, std::uint32_t p3)
{
    events_.LineCallback(LineMessage{AT_CALL_HANDLE, message, p1, p2, p3});
}

// The caller holds the port's io lock or is the only one to know the port. Timeout, stop and a
// failed read all give None. The splitter belongs to the caller, so text that follows one result
// is kept for the next wait, as Run needs after RINGING.
AtResult AtModemLine::AwaitResult(AtModemPort& port, AtLineSplitter& lines, std::chrono::steady_clock::time_point end,
                                  bool stoppable)
{
    std::uint8_t chunk[READ_CHUNK];
    for (;;) {
        while (auto line = lines.Next()) {
            const AtResult r = ClassifyAtResult(*line);
            if (r != AtResult::None && r != AtResult::Ring) return r;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= end || (stoppable && stop_)) return AtResult::None;
        // Short slices let `stop_` be noticed. Rounding up matters at the end: 0.4 ms left becomes
        // 1 ms, where rounding down would ask for a read that does not wait.
        const auto slice = std::min(AT_READ_SLICE, std::chrono::ceil<std::chrono::milliseconds>(end - now));
        const platform::ReadResult r =
            port.device.Read(chunk, sizeof chunk, platform::ReadTimeouts{AT_READ_INTERVAL, {}, slice});
        if (r.status == platform::ReadStatus::Failed) return AtResult::None;
        lines.Feed(chunk, r.count);
    }
}

AtResult AtModemLine::Command(AtModemPort& port, std::string_view line, std::chrono::milliseconds wait)
{
    std::string out(line);
    out += '\r';
    if (!WriteAll(port, out)) return AtResult::None;
    AtLineSplitter lines;
    // Not stoppable, because Drop sends its hang-up after `stop_` has been set and still needs the
    // answer.
    return AwaitResult(port, lines, std::chrono::steady_clock::now() + wait, false);
}

std::int32_t AtModemLine::Open(const std::string& comName)
{
    Close();
    if (worker_.joinable()) worker_.join();
    // Stays local until the modem has answered: a failed open leaves the line closed, and the
    // device closes with this last holder. Nobody else can use the port yet, so the commands run
    // without its io lock.
    auto port = std::make_shared<AtModemPort>();
    if (!port->device.Open(comName)) return LINEERR_RESOURCEUNAVAIL;
    port->device.Configure(AT_LINE_BAUD, platform::Parity::None);
    port->device.SetDtr(true);
    port->device.SetRts(true);
    port->device.Purge();

    const AtResult check = Command(*port, AT_CHECK, AT_COMMAND_ANSWER_WAIT);
    // Silence means there is no modem; an answer other than OK means there is one that refuses.
    if (check == AtResult::None) return LINEERR_NODEVICE;
    if (check != AtResult::Ok || Command(*port, AT_VERBOSE_NO_ECHO, AT_COMMAND_ANSWER_WAIT) != AtResult::Ok)
        return LINEERR_OPERATIONFAILED;

    std::lock_guard lock(mutex_);
    port_ = std::move(port);
    stop_ = false;
    return 0;
}

std::int32_t AtModemLine::ConfigureCall()
{
    std::shared_ptr<AtModemPort> port;
    {
        std::lock_guard lock(mutex_);
        // The copy keeps the port open through the call below, even if Close lets go of it
        // meanwhile.
        port = port_;
    }
    if (!port) return LINEERR_OPERATIONFAILED;
    return port->device.Configure(AT_LINE_BAUD, platform::Parity::None) ? 0 : LINEERR_OPERATIONFAILED;
}

std::int32_t AtModemLine::Dial(const std::string& number)
{
    if (!IsSafePhoneNumber(number)) return LINEERR_INVALADDRESS;
    std::thread ended;
    {
        std::lock_guard lock(mutex_);
        // A call that has ended may still be in `call_`; with the phase Idle it does not block a
        // new one.
        if (!port_ || (call_ && phase_ != Phase::Idle)) return LINEERR_RESOURCEUNAVAIL;
        // Moved out here but joined without the mutex, which the ending worker may still need.
        ended = std::move(worker_);
    }
    // The thread of a call that has ended may still be finishing its last message.
    if (ended.joinable()) ended.join();

    std::lock_guard lock(mutex_);
    // Tested again, since the line may have been closed while the mutex was free.
    if (!port_) return LINEERR_RESOURCEUNAVAIL;
    // Whoever still holds the ended call's line must not read or write in the new call.
    if (call_) call_->Kill();
    stop_ = false;
    call_ = std::make_shared<AtCallLine>(port_);
    connected_ = false;
    phase_ = Phase::Dialing;
    // The worker gets its own shares of port and call, so both outlive a Close.
    worker_ = std::thread(&AtModemLine::Run, this, port_, call_, number);
    // Set before the mutex is released, so StopWorker, which reads it under the mutex, recognises
    // the worker even in its first callback.
    workerId_ = worker_.get_id();
    return 0;
}

void AtModemLine::Run(std::shared_ptr<AtModemPort> port, std::shared_ptr<AtCallLine> call, std::string number)
{
    std::unique_lock<std::timed_mutex> io(port->io);
    if (!WriteAll(*port, std::string(AT_DIAL) + number + "\r")) {
        io.unlock();
        phase_ = Phase::Idle;
        Emit(LINE_REPLY, DIAL_REQUEST_ID, static_cast<std::uint32_t>(LINEERR_OPERATIONFAILED));
        return;
    }
    io.unlock();
    Emit(LINE_REPLY, DIAL_REQUEST_ID, 0);
    Emit(LINE_CALLSTATE, LINECALLSTATE_DIALING, 0, LINECALLPRIVILEGE_OWNER);
    Emit(LINE_CALLSTATE, LINECALLSTATE_PROCEEDING, 0);

    AtLineSplitter lines;
    // One deadline for the whole dial; a RINGING does not extend it.
    const auto end = std::chrono::steady_clock::now() + AT_DIAL_RESULT_WAIT;
    for (;;) {
        io.lock();
        const AtResult r = AwaitResult(*port, lines, end, true);
        // No result in time, or a failed read, ends the dial on the modem too. After a stop this
        // is left to Drop.
        if (r == AtResult::None && !stop_) WriteAll(*port, AT_ABORT);
        io.unlock();
        if (stop_) return;
        // Settled before the event goes out, so a Drop from the callback knows whether to escape:
        // after BUSY the phase is Idle and only the hang-up is sent.
        if (r != AtResult::Ringing) phase_ = r == AtResult::Connect ? Phase::Connected : Phase::Idle;
        switch (r) {
        case AtResult::Ringing:
            Emit(LINE_CALLSTATE, LINECALLSTATE_RINGBACK, 0);
            continue;
        case AtResult::Connect:
            {
                std::lock_guard lock(mutex_);
                // Set before the event, so that CallLine already gives the line to a listener that
                // asks on CONNECTED.
                connected_ = true;
            }
            Emit(LINE_CALLSTATE, LINECALLSTATE_CONNECTED, 0);
            Watch(call);
            return;
        case AtResult::Busy:
            Emit(LINE_CALLSTATE, LINECALLSTATE_BUSY, 0);
            return;
        case AtResult::NoCarrier:
        case AtResult::NoAnswer:
            Emit(LINE_CALLSTATE, LINECALLSTATE_DISCONNECTED, LINEDISCONNECTMODE_NOANSWER);
            return;
        case AtResult::NoDialtone:
            Emit(LINE_CALLSTATE, LINECALLSTATE_DISCONNECTED, LINEDISCONNECTMODE_NODIALTONE);
            return;
        case AtResult::Error:
        case AtResult::Ok:
            Emit(LINE_CALLSTATE, LINECALLSTATE_DISCONNECTED, LINEDISCONNECTMODE_UNAVAIL);
            return;
        case AtResult::None:
        case AtResult::Ring:
            Emit(LINE_CALLSTATE, LINECALLSTATE_DISCONNECTED, LINEDISCONNECTMODE_UNKNOWN);
            return;
        }
    }
}

void AtModemLine::Watch(const std::shared_ptr<AtCallLine>& call)
{
    CarrierProbe probe;
    {
        std::lock_guard lock(mutex_);
        // Copied so that it runs without the mutex; a probe set later counts from the next call
        // on.
        probe = probe_;
    }
    while (!stop_) {
        call->WaitForNotice(AT_WATCH_PERIOD, stop_);
        if (stop_) return;
        bool lost = call->CarrierLost() || call->Dead();
        if (!lost && probe) {
            const std::optional<bool> carrier = probe();
            // An empty answer is not a loss; only a definite false is.
            lost = carrier.has_value() && !*carrier;
        }
        if (!lost) {
            call->Peek();
            lost = call->CarrierLost();
        }
        if (lost) {
            // After "NO CARRIER" the modem is back in command mode; a probe's loss is not sure
            // of that, so the hang-up still escapes.
            if (call->CarrierLost()) phase_ = Phase::Idle;
            // Killed before the event, so transfers already fail when the listener hears of the
            // disconnect.
            call->Kill();
            {
                std::lock_guard lock(mutex_);
                connected_ = false;
            }
            Emit(LINE_CALLSTATE, LINECALLSTATE_DISCONNECTED, LINEDISCONNECTMODE_NORMAL);
            return;
        }
    }
}

void AtModemLine::StopWorker()
{
    std::shared_ptr<AtModemPort> port;
    std::shared_ptr<AtCallLine> call;
    std::thread::id worker;
    {
        std::lock_guard lock(mutex_);
        port = port_;
        call = call_;
        worker = workerId_;
    }
    // Set before both wake-ups, since the woken code tests it: Wake ends the wait in Watch,
    // Interrupt a blocked device read.
    stop_ = true;
    if (call) call->Wake();
    if (port) port->device.Interrupt();
    if (std::this_thread::get_id() == worker) return;   // inside a callback: it ends on return
    if (worker_.joinable()) worker_.join();
}

void AtModemLine::Drop()
{
    // The worker goes first, as it reads the same port and could take the answers to the hang-up.
    StopWorker();
    std::shared_ptr<AtModemPort> port;
    std::shared_ptr<AtCallLine> call;
    {
        std::lock_guard lock(mutex_);
        port = port_;
        call = std::move(call_);
        connected_ = false;
    }
    if (!port) return;
    if (call) call->Kill();

    std::unique_lock<std::timed_mutex> io;
    // When the port cannot be had in time, nothing is sent and the phase stays as it was, so a
    // later Drop still knows that an escape is needed.
    if (!port->LockIo(io, AT_IO_LOCK_WAIT)) return;
    if (phase_.exchange(Phase::Idle) != Phase::Idle) {
        // A call in data mode needs the escape first; during a dial it ends the dial.
        sleeper_->Sleep(AT_ESCAPE_GUARD);
        if (WriteAll(*port, AT_ESCAPE)) {
            AtLineSplitter lines;
            // The result does not matter, but it is awaited so that it is not taken for the answer
            // to the hang-up.
            AwaitResult(*port, lines, std::chrono::steady_clock::now() + AT_ESCAPE_ANSWER_WAIT, false);
        }
    }
    Command(*port, AT_HANG_UP, AT_COMMAND_ANSWER_WAIT);
    // Leftover text must not be read as a result of the next dial.
    port->device.Purge();
}

// Lets go of the port without hanging up; the device closes once the last share is gone, which may
// be a call line still in use. A hang-up has to come before, since Drop does nothing without
// `port_`.
void AtModemLine::Close()
{
    StopWorker();
    std::shared_ptr<AtModemPort> port;
    std::shared_ptr<AtCallLine> call;
    {
        std::lock_guard lock(mutex_);
        port = std::move(port_);
        call = std::move(call_);
        connected_ = false;
    }
    if (call) call->Kill();
}
