/*
 * Plays a modem on a pty with one worker thread that sleeps in poll, reads bytes and hands them
 * one by one to Byte, which routes them by call state. Command bytes gather into a line that
 * Execute runs; a dial only sets a due time, and Timers later delivers its scripted result. Data
 * bytes go through the escape detector and the frame assembler to the nodes attached to the called
 * number. The public methods share the state with the thread through one mutex, which the thread
 * holds while it handles input and timers but not while it polls.
 */
#include "sim/SimModem.h"

#include "protocol/CommandCodes.h"
#include "protocol/ControllerFrame.h"
#include "protocol/FrameAssembler.h"
#include "sim/SimConstants.h"
#include "sim/SimPty.h"
#include "sim/SimReplyFrame.h"
#include "sim/SimWorker.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <map>
#include <mutex>
#include <poll.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// The thread looks at its timers and the stop flag at least this often.
constexpr std::chrono::milliseconds MODEM_POLL_TIMEOUT{100};
// How long an answer may wait for room on the line before it is given up.
constexpr std::chrono::milliseconds MODEM_WRITE_TIMEOUT{2000};
constexpr std::size_t READ_CHUNK = 512;
// Characters past this length are dropped, and the CR then runs what was kept.
constexpr std::size_t COMMAND_LINE_MAX = 256;
// Data bytes past 1 MiB are no longer logged, but they still reach the escape detector and the
// assembler.
constexpr std::size_t DATA_LOG_MAX = 1u << 20;

// Numeric result codes of the GSM modem's table.
constexpr int RESULT_OK = 0;
constexpr int RESULT_NO_CARRIER = 3;
constexpr int RESULT_ERROR = 4;
constexpr int RESULT_NO_DIALTONE = 5;
constexpr int RESULT_BUSY = 6;

const char* ResultText(int code)
{
    switch (code) {
    case RESULT_OK: return "OK";
    case RESULT_NO_CARRIER: return "NO CARRIER";
    case RESULT_ERROR: return "ERROR";
    case RESULT_NO_DIALTONE: return "NO DIALTONE";
    case RESULT_BUSY: return "BUSY";
    default: return "ERROR";
    }
}

// Reduces a dial string to the key used by both the scripts and the dialler, so punctuation and
// dial modifiers don't matter: "T555-12" and "555 12" both give "55512".
std::string NumberKey(std::string_view dial)
{
    std::string key;
    for (char c : dial)
        if ((c >= '0' && c <= '9') || c == '+' || c == '*' || c == '#') key += c;
    return key;
}

} // namespace

// The pty comes before master because members are initialised in declaration order and master is
// taken from it.
struct SimModem::Impl {
    SimPty pty{"SimModem"};
    const int master = pty.Master();

    mutable std::mutex mutex;   // everything below up to the worker; the thread holds it while it handles input
    std::map<std::string, SimModemAnswer> answers;
    SimModemAnswer defaultAnswer;
    std::map<std::string, std::vector<std::shared_ptr<SimNode>>> sites;
    bool echo = true, verbose = true, escapeEnabled = true, silent = false;
    std::chrono::milliseconds guard = SIM_MODEM_GUARD_DEFAULT;
    // A request from another thread; Timers consumes it.
    bool remoteHangUp = false;

    SimModemState state = SimModemState::Command;
    std::string line;         // the command line being gathered, from its "AT"
    // Tells the LF of a CR LF pair from a lone LF, also when the CR has just started a dial.
    bool lastWasCr = false;
    SimModemAnswer dialAnswer;
    // When the result of the dial is due; time_point::max() stands for never.
    Clock::time_point dialDue{};
    // The number of the call that is up, kept while the call is held and empty without one; Frame
    // looks up the nodes by it.
    std::string callNumber;
    FrameAssembler assembler;
    Clock::time_point lastData{};
    Clock::time_point lastPlus{};
    int plusCount = 0;
    bool escapePending = false;
    Clock::time_point escapeSince{};

    std::vector<std::string> commands;
    std::vector<std::uint8_t> data;
    int calls = 0, escapes = 0, hangUps = 0;
    std::string lastNumber;
    Clock::time_point lastReplyEnd{};

    SimWorker worker{"SimModem"};   // last: it is stopped before the rest goes

    void Run();
    Clock::duration NextWait(Clock::time_point now) const;
    void Timers(Clock::time_point now);
    void Byte(std::uint8_t b, Clock::time_point now);
    void CommandByte(std::uint8_t b, Clock::time_point now);
    void DataByte(std::uint8_t b, Clock::time_point now);
    void Execute(const std::string& cmd, Clock::time_point now);
    void Frame(const std::uint8_t* frame, std::size_t size);
    void Result(int code);
    void Connected();
    void EndCall(int code);
    bool WriteAll(const void* p, std::size_t n) const;
    void Write(const std::string& s) const { WriteAll(s.data(), s.size()); }
};

SimModem::SimModem() : impl_(std::make_unique<Impl>()) {}

SimModem::~SimModem()
{
    Stop();
}

const std::filesystem::path& SimModem::SlavePath() const
{
    return impl_->pty.SlavePath();
}

void SimModem::Start()
{
    Impl& d = *impl_;
    d.worker.Start([&d] { d.Run(); });
}

void SimModem::Stop()
{
    impl_->worker.Stop();
}

void SimModem::SetAnswer(const std::string& number, const SimModemAnswer& answer)
{
    std::lock_guard lock(impl_->mutex);
    // A second script for the same key replaces the first.
    impl_->answers[NumberKey(number)] = answer;
}

void SimModem::SetDefaultAnswer(const SimModemAnswer& answer)
{
    std::lock_guard lock(impl_->mutex);
    impl_->defaultAnswer = answer;
}

void SimModem::Attach(const std::string& number, std::shared_ptr<SimNode> node)
{
    if (!node) return;
    std::lock_guard lock(impl_->mutex);
    // Attach order counts: Frame asks the nodes in this order and stops at the first answer.
    impl_->sites[NumberKey(number)].push_back(std::move(node));
}

void SimModem::SetEcho(bool on)
{
    std::lock_guard lock(impl_->mutex);
    impl_->echo = on;
}

void SimModem::SetVerbose(bool on)
{
    std::lock_guard lock(impl_->mutex);
    impl_->verbose = on;
}

void SimModem::SetGuardTime(std::chrono::milliseconds guard)
{
    std::lock_guard lock(impl_->mutex);
    // The guard is read afresh at each test, so a change also applies to an escape that is already
    // waiting.
    impl_->guard = guard;
}

void SimModem::SetEscapeEnabled(bool on)
{
    std::lock_guard lock(impl_->mutex);
    impl_->escapeEnabled = on;
}

void SimModem::SetSilent(bool silent)
{
    std::lock_guard lock(impl_->mutex);
    impl_->silent = silent;
}

void SimModem::RemoteHangUp()
{
    {
        std::lock_guard lock(impl_->mutex);
        impl_->remoteHangUp = true;
    }
    // Ends the thread's poll at once instead of after its timeout. It is called after the lock is
    // released, so the woken thread need not wait for this one.
    impl_->worker.Wake();
}

SimModemState SimModem::State() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->state;
}

bool SimModem::Echo() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->echo;
}

bool SimModem::Verbose() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->verbose;
}

std::vector<std::string> SimModem::Commands() const
{
    std::lock_guard lock(impl_->mutex);
    // Returns a copy made under the lock, as the thread may append to the log at any moment.
    return impl_->commands;
}

std::vector<std::uint8_t> SimModem::DataReceived() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->data;
}

int SimModem::Calls() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->calls;
}

int SimModem::Escapes() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->escapes;
}

int SimModem::HangUps() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->hangUps;
}

std::string SimModem::LastNumber() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->lastNumber;
}

std::chrono::steady_clock::time_point SimModem::LastReplyEnd() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->lastReplyEnd;
}

// Writes on after partial writes until all bytes are out, the time limit has passed or the worker
// is stopping. A full line is waited for in slices of MODEM_POLL_TIMEOUT, so a stop is noticed
// between them. The thread calls this with the mutex held, so a client that doesn't read also
// delays the public methods that lock it.
bool SimModem::Impl::WriteAll(const void* p, std::size_t n) const
{
    const auto* bytes = static_cast<const std::uint8_t*>(p);
    const auto end = Clock::now() + MODEM_WRITE_TIMEOUT;
    std::size_t done = 0;
    while (done < n) {
        const ssize_t w = ::write(master, bytes + done, n - done);
        if (w > 0) {
            done += static_cast<std::size_t>(w);
            continue;
        }
        if (w < 0 && errno == EINTR) continue;
        if (w < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
        if (worker.Stopping() || Clock::now() >= end) return false;
        pollfd pf{master, POLLOUT, 0};
        ::poll(&pf, 1, static_cast<int>(MODEM_POLL_TIMEOUT.count()));
    }
    return true;
}

// Sends OK, for example, as "\r\nOK\r\n" in verbose mode and as "0\r" in numeric mode.
void SimModem::Impl::Result(int code)
{
    if (silent) return;
    if (verbose) Write(std::string("\r\n") + ResultText(code) + "\r\n");
    else Write(std::to_string(code) + "\r");
}

// Puts the modem on line when a dial succeeds. The assembler is reset so that part of a frame from
// an earlier call can't join the first one of this call. The state changes even when the modem is
// silent; only the CONNECT text is left out.
void SimModem::Impl::Connected()
{
    state = SimModemState::Data;
    ++calls;
    callNumber = lastNumber;
    assembler.Reset();
    plusCount = 0;
    escapePending = false;
    // The guard time counts from the connect too: with 1000 ms, a '+' sent 200 ms after it is
    // plain data.
    lastData = Clock::now();
    if (silent) return;
    if (verbose) Write("\r\n" + dialAnswer.connectVerbose + "\r\n");
    else Write(dialAnswer.connectNumeric + "\r");
}

// Returns to command state from a dial or a call. A negative code sends no result, for commands
// such as H whose OK comes from the end of Execute.
void SimModem::Impl::EndCall(int code)
{
    state = SimModemState::Command;
    callNumber.clear();
    escapePending = false;
    plusCount = 0;
    line.clear();
    if (code >= 0) Result(code);
}

// Gives the time until the next timer, at most MODEM_POLL_TIMEOUT: a dial due in 30 ms gives 30
// ms. A time already past gives zero, since a negative poll timeout would wait without end.
Clock::duration SimModem::Impl::NextWait(Clock::time_point now) const
{
    Clock::duration wait = MODEM_POLL_TIMEOUT;
    if (state == SimModemState::Dialing) wait = std::min<Clock::duration>(wait, dialDue - now);
    if (escapePending) wait = std::min<Clock::duration>(wait, escapeSince + guard - now);
    return std::max<Clock::duration>(wait, Clock::duration::zero());
}

void SimModem::Impl::Timers(Clock::time_point now)
{
    // The flag is cleared even with no call up, so an early hang-up can't end a later call. It is
    // handled before the escape: when both are due, NO CARRIER is sent and no escape is counted.
    if (remoteHangUp) {
        remoteHangUp = false;
        if (state == SimModemState::Data || state == SimModemState::OnlineCommand) EndCall(RESULT_NO_CARRIER);
    }
    if (state == SimModemState::Dialing && now >= dialDue) {
        using K = SimModemAnswer::Kind;
        switch (dialAnswer.kind) {
        case K::Connect: Connected(); break;
        case K::Busy: EndCall(RESULT_BUSY); break;
        case K::NoCarrier: EndCall(RESULT_NO_CARRIER); break;
        case K::NoDialtone: EndCall(RESULT_NO_DIALTONE); break;
        case K::Error: EndCall(RESULT_ERROR); break;
        // Stays in Dialing without a result until a character from the DTE aborts the dial.
        case K::Silence: dialDue = Clock::time_point::max(); break;
        }
    }
    // A byte after the third '+' clears escapePending in DataByte, so reaching the guard time here
    // means that the line stayed silent.
    if (state == SimModemState::Data && escapePending && now - escapeSince >= guard) {
        escapePending = false;
        plusCount = 0;
        state = SimModemState::OnlineCommand;
        ++escapes;
        Result(RESULT_OK);
    }
}

// The state is looked at for each byte, because one read may hold bytes for two states, such as
// "ATO\r" with data right behind it.
void SimModem::Impl::Byte(std::uint8_t b, Clock::time_point now)
{
    if (state == SimModemState::Data) {
        DataByte(b, now);
        return;
    }
    if (state == SimModemState::Dialing) {
        // The LF of the dial command's CR LF; any other character ends the dial.
        if (b == '\n' && lastWasCr) {
            lastWasCr = false;
            return;
        }
        // The aborting character is used up here: it is neither echoed nor made part of the next
        // command line.
        ++hangUps;
        EndCall(RESULT_NO_CARRIER);
        return;
    }
    CommandByte(b, now);
}

void SimModem::Impl::CommandByte(std::uint8_t b, Clock::time_point now)
{
    if (b == '\n' && lastWasCr) {
        lastWasCr = false;
        return;
    }
    lastWasCr = b == '\r';
    // The echo goes out before the line runs, so the CR's echo precedes the result, and with echo
    // on "ATE0" itself is still echoed in full.
    if (echo && !silent) WriteAll(&b, 1);
    const char c = static_cast<char>(b);
    if (c == '\r') {
        // A CR without a complete "AT" before it is neither logged nor answered.
        if (line.size() < 2) {
            line.clear();
            return;
        }
        std::string cmd;
        cmd.swap(line);
        commands.push_back(cmd);
        // A silent modem logs the line but doesn't run it, so settings stay as they are and no
        // dial starts.
        if (!silent) Execute(cmd, now);
        return;
    }
    if (c == '\b' || b == 0x7F) {
        // Backspace can't remove the "AT" itself.
        if (line.size() > 2) line.pop_back();
        return;
    }
    // A command line starts at "AT"; what comes before it is not part of one.
    if (line.empty()) {
        if (c == 'A' || c == 'a') line += c;
        return;
    }
    // An 'A' in place of the 'T' starts over as a new first letter, so "AAT" still opens a command
    // line.
    if (line.size() == 1) {
        if (c == 'T' || c == 't') line += c;
        else line = (c == 'A' || c == 'a') ? std::string(1, c) : std::string();
        return;
    }
    if (line.size() < COMMAND_LINE_MAX) line += c;
}

// Runs the commands of one line from left to right after its "AT", with i as the shared read
// position. Missing digits count as 0, so "ATE" equals "ATE0". The line gets one result: OK at the
// end, or the one sent before an early return; a dial leaves its result to Timers. Commands before
// an error stay in effect: "ATE0?" turns echo off and then gives ERROR.
void SimModem::Impl::Execute(const std::string& cmd, Clock::time_point now)
{
    const std::string s = cmd.substr(2);
    std::size_t i = 0;
    auto number = [&] {
        int v = 0;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) v = v * 10 + (s[i++] - '0');
        return v;
    };
    while (i < s.size()) {
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(s[i++])));
        switch (c) {
        case ' ':
        case ';':
            break;
        case 'E': echo = number() != 0; break;
        case 'V': verbose = number() != 0; break;
        case 'Q':
        case 'X':
        case 'L':
        // Accepted with their number, but without effect.
        case 'M': number(); break;
        case 'H':
            number();
            // With no call held, H changes nothing and the line still ends in OK.
            if (state == SimModemState::OnlineCommand) {
                ++hangUps;
                EndCall(-1);
            }
            break;
        case 'Z':
            number();
            // Only echo and verbose go back to their defaults; the guard time and the escape
            // setting stay. A call ended here is not counted in hangUps.
            echo = verbose = true;
            if (state == SimModemState::OnlineCommand) EndCall(-1);
            break;
        case 'O':
            number();
            if (state != SimModemState::OnlineCommand) {
                Result(RESULT_ERROR);
                return;
            }
            // Resumes the held call, so calls isn't counted up. dialAnswer still holds this call's
            // texts, as D is refused while a call is held. The guard time starts anew from here.
            state = SimModemState::Data;
            lastData = now;
            if (verbose) Write("\r\n" + dialAnswer.connectVerbose + "\r\n");
            else Write(dialAnswer.connectNumeric + "\r");
            return;
        case '&':
            if (i < s.size()) ++i;
            number();
            break;
        case 'S':
            // Register values are parsed but not stored: "S12=50" leaves guard unchanged.
            number();
            if (i < s.size() && s[i] == '=') {
                ++i;
                number();
            } else if (i < s.size() && s[i] == '?') {
                ++i;
            } else {
                Result(RESULT_ERROR);
                return;
            }
            break;
        case '+':
            while (i < s.size() && s[i] != ';') ++i;
            break;
        // Takes the whole rest of the line as the dial string, so no command can follow it. With a
        // ';' in it no call is made and lastNumber stays.
        case 'D': {
            const std::string dial = s.substr(i);
            if (dial.find(';') != std::string::npos || state == SimModemState::OnlineCommand) {
                Result(state == SimModemState::OnlineCommand ? RESULT_ERROR : RESULT_OK);
                return;
            }
            lastNumber = NumberKey(dial);
            const auto it = answers.find(lastNumber);
            // A copy, so a script changed during the dial applies from the next one.
            dialAnswer = it == answers.end() ? defaultAnswer : it->second;
            dialDue = now + dialAnswer.delay;
            state = SimModemState::Dialing;
            return;
        }
        default:
            Result(RESULT_ERROR);
            return;
        }
    }
    Result(RESULT_OK);
}

// Logs the byte, tracks the escape and feeds the assembler; the '+' characters are data as well.
// With a guard of 1000 ms, a last byte at 0 and '+' at 1200, 1300 and 1400, the escape is pending
// from 1400 and Timers completes it at 2400. A fourth '+' cancels it.
void SimModem::Impl::DataByte(std::uint8_t b, Clock::time_point now)
{
    if (data.size() < DATA_LOG_MAX) data.push_back(b);
    // "+++": the guard time of silence before the first '+', the three close together; the
    // guard time of silence after it is waited for by Timers.
    if (escapeEnabled && b == '+' && plusCount < 3 &&
        (plusCount == 0 ? now - lastData >= guard : now - lastPlus < guard)) {
        ++plusCount;
        lastPlus = now;
        if (plusCount == 3) {
            escapePending = true;
            escapeSince = now;
        }
    } else {
        plusCount = 0;
        escapePending = false;
    }
    // Set after the test above, which needs the time of the previous byte.
    lastData = now;
    assembler.Feed(&b, 1);
    if (assembler.Ready()) Frame(assembler.Frame(), assembler.FrameSize());
}

// Answers one good frame from the nodes of the called number; without any, the frame gets no
// reply. A broadcast stops at the first node that answers, so the nodes after it don't see the
// request.
void SimModem::Impl::Frame(const std::uint8_t* frame, std::size_t size)
{
    const std::uint8_t* body = frame + 2;
    const std::size_t n = size - FRAME_OVERHEAD;
    if (n < FRAME_MIN_BODY) return;
    const auto site = sites.find(callNumber);
    if (site == sites.end()) return;
    std::vector<std::uint8_t> reply;
    for (const auto& node : site->second) {
        if (body[0] != SIM_BROADCAST && node->Number() != body[0]) continue;
        reply = node->Answer(body, n);
        if (!reply.empty() || body[0] != SIM_BROADCAST) break;
    }
    if (reply.empty()) return;
    // A relayed reply starts with the inner length, which moves its code from byte 1 to byte 2.
    const std::size_t codeAt = body[1] == CMD_RELAY ? 2 : 1;
    const auto bytes = BuildReplyFrame(reply, SimFaultKind::None, codeAt);
    if (!bytes.empty() && WriteAll(bytes.data(), bytes.size())) lastReplyEnd = Clock::now();
}

void SimModem::Impl::Run()
{
    std::uint8_t buf[READ_CHUNK];
    while (!worker.Stopping()) {
        int timeout;
        {
            std::lock_guard lock(mutex);
            timeout = SimPollMs(NextWait(Clock::now()), MODEM_POLL_TIMEOUT);
        }
        pollfd p[2] = {{master, POLLIN, 0}, {worker.WakeFd(), POLLIN, 0}};
        const int r = ::poll(p, 2, timeout);
        if (worker.Stopping()) break;
        // Takes the wake-up off the eventfd, which would otherwise end the next poll at once.
        if (r > 0 && (p[1].revents & POLLIN)) worker.Drain();
        ssize_t got = 0;
        if (r > 0 && (p[0].revents & POLLIN)) got = ::read(master, buf, sizeof buf);
        const auto now = Clock::now();
        std::lock_guard lock(mutex);
        // A failed read gives a negative count, so the loop is skipped and only the timers run.
        for (ssize_t k = 0; k < got; ++k) Byte(buf[k], now);
        // Timers come after the bytes, so a character read in the same pass as a due dial aborts
        // it. The clock is read again because handling the bytes may have taken time.
        Timers(Clock::now());
    }
}
