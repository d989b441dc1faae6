#pragma once
// AtModemLine: the telephone line of an AT-command modem on a serial port, the stand-in for
// the telephony interface's modem line. It opens the modem's port exclusively, checks that
// the modem answers "AT", switches it to verbose results without echo ("ATE0V1"), dials with
// "ATD" on a thread of its own, reads the result codes and reports them as the telephony
// interface would, as LineEvents messages on that thread:
//   dial request written      LINE_REPLY (result 0), then LINE_CALLSTATE DIALING (with the
//                             owner privilege) and PROCEEDING
//   RINGING                   RINGBACK
//   CONNECT ...               CONNECTED (CallLine() is the data call from then on)
//   BUSY                      BUSY
//   NO CARRIER, NO ANSWER     DISCONNECTED, mode NOANSWER
//   NO DIALTONE               DISCONNECTED, mode NODIALTONE
//   ERROR, OK                 DISCONNECTED, mode UNAVAIL
//   no result in 60 s         DISCONNECTED, mode UNKNOWN (the dial is aborted)
//   carrier lost on the call  DISCONNECTED, mode NORMAL: "NO CARRIER" in the call's data, or
//                             the carrier probe where the device has modem lines
// Drop brings the modem on hook: after the guard time "+++" and its answer, then "ATH".
//
// Threads: Open, ConfigureCall, Dial, Drop and Close on the user-interface thread (Close
// also from the line's own thread, inside a callback); CallLine on any thread. Every wait is
// bounded.

#include "server/dialup/AtCallLine.h"
#include "server/dialup/AtResultCodes.h"
#include "server/road/LinkSleeper.h"
#include "server/dialup/MyTapiStates.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

// The AT line's time-outs.
inline constexpr std::chrono::milliseconds AT_COMMAND_ANSWER_WAIT{2000};   // the result of a command
inline constexpr std::chrono::milliseconds AT_DIAL_RESULT_WAIT{60000};     // a result to "ATD"
inline constexpr std::chrono::milliseconds AT_ESCAPE_GUARD{1000};          // silence before "+++"
inline constexpr std::chrono::milliseconds AT_ESCAPE_ANSWER_WAIT{2500};    // its answer (after the guard)
inline constexpr std::chrono::milliseconds AT_IO_LOCK_WAIT{5000};          // taking the port from a read
inline constexpr std::chrono::milliseconds AT_WATCH_PERIOD{200};           // the connected call's watch
inline constexpr std::chrono::milliseconds AT_READ_SLICE{100};             // reads between stop checks
inline constexpr std::chrono::milliseconds AT_READ_INTERVAL{20};
inline constexpr std::chrono::milliseconds AT_WRITE_LIMIT{1000};
inline constexpr int AT_LINE_BAUD = 9600;

// The handle the line's call messages carry.
inline constexpr std::uint32_t AT_CALL_HANDLE = 1;

class AtModemLine {
public:
    // Whether the device's carrier is up: true, false, or nothing when the device cannot tell.
    // Called on the line's thread.
    using CarrierProbe = std::function<std::optional<bool>()>;

    // events receives the messages; sleeper takes the guard time.
    AtModemLine(LineEvents& events, std::shared_ptr<LinkSleeper> sleeper);
    ~AtModemLine();   // Close
    AtModemLine(const AtModemLine&) = delete;
    AtModemLine& operator=(const AtModemLine&) = delete;

    // Until the platform's serial device reports its modem-status lines, none is set and a
    // lost carrier is seen only as "NO CARRIER" in the data.
    void SetCarrierProbe(CarrierProbe probe);

    // Opens the modem's port ("COM3") exclusively at 9600 baud 8N1 with DTR and RTS up, checks
    // that it answers "AT" with OK and sets "ATE0V1". 0, or LINEERR_RESOURCEUNAVAIL (the port
    // cannot be opened), LINEERR_NODEVICE (no answer) or LINEERR_OPERATIONFAILED (refused).
    std::int32_t Open(const std::string& comName);
    bool IsOpen() const;
    // The serial settings of the call: 9600 baud, 8 data bits, no parity, one stop bit.
    // 0, or LINEERR_OPERATIONFAILED.
    std::int32_t ConfigureCall();
    // Starts the call to `number` on the line's thread. 0 when the request was taken (its
    // reply and the call states follow as messages); LINEERR_INVALADDRESS for a number that is
    // no safe dial string (nothing is sent), LINEERR_RESOURCEUNAVAIL while the line is not open
    // or a call is in progress.
    std::int32_t Dial(const std::string& number);
    // Hangs up: stops the line's thread (no message follows), kills the data call under the
    // engine's exchanges and puts the modem on hook. Up to a few seconds.
    void Drop();
    // Closes the line; the port itself closes when the call line's last holder lets go.
    void Close();

    // The data call while it is up; null otherwise.
    std::shared_ptr<AtCallLine> CallLine() const;

private:
    void StopWorker();
    void Run(std::shared_ptr<AtModemPort> port, std::shared_ptr<AtCallLine> call, std::string number);
    void Watch(const std::shared_ptr<AtCallLine>& call);
    void Emit(std::uint32_t message, std::uint32_t p1, std::uint32_t p2 = 0, std::uint32_t p3 = 0);
    // Writes `line` with a CR and waits up to `wait` for its result.
    AtResult Command(AtModemPort& port, std::string_view line, std::chrono::milliseconds wait);
    // The next result line until `end`; None on time-out, a failed device or (stoppable) a stop.
    AtResult AwaitResult(AtModemPort& port, AtLineSplitter& lines, std::chrono::steady_clock::time_point end,
                         bool stoppable);

    LineEvents& events_;
    std::shared_ptr<LinkSleeper> sleeper_;

    mutable std::mutex mutex_;   // the fields below
    std::shared_ptr<AtModemPort> port_;
    std::shared_ptr<AtCallLine> call_;       // the call of the last dial, from its start
    bool connected_ = false;                 // call_ has connected
    // Where the modem stands with the last dial: the escape is needed only while it dials or
    // holds a call in data mode.
    enum class Phase { Idle, Dialing, Connected };
    std::atomic<Phase> phase_{Phase::Idle};
    CarrierProbe probe_;
    std::thread worker_;
    std::thread::id workerId_;
    std::atomic<bool> stop_{false};
};
