#pragma once
// A simulated Hayes-style modem on a pty: the slave side is the COM port the code under test
// opens (GSM channels, the AT modem line). Its thread reads what the DTE sends and answers as
// a modem in command state does, dials by script, and in data state passes frames to the
// simulated controllers of the number it called.
//
// Command state: command lines start with "AT" (any case) and end with CR; an LF right after
// the CR belongs to the line end. Echo (E0/E1) and numeric or verbose results (V0/V1) as set;
// a modem starts with E1 V1. Understood: E, V, Q, X, L, M, H, Z, O, &x, Sn=v / Sn?, +xxx
// (to the end of the line or ';'), D<dial string>; anything else gives ERROR. "ATD...;" (a
// voice call) answers OK without calling. Results, verbose ("\r\nTEXT\r\n") or numeric
// ("n\r") with the codes of the GSM modem's table: 0 OK, 1 CONNECT, 2 RING, 3 NO CARRIER,
// 4 ERROR, 5 NO DIALTONE, 6 BUSY; a CONNECT sends the texts its script names.
//
// Dialling: the answer scripted for the number (its digits and + * #) comes after its delay;
// any character received meanwhile aborts the dial with NO CARRIER. Data state: every byte
// goes to the frame assembler, and a good frame to the call's node with its DID (255: the
// first that answers); the reply goes back unchanged. "+++" with the guard time of silence
// before it and after it, when the escape is enabled, returns to command state (OK) with the
// call held: "ATH" ends it, "ATO" goes back on line. RemoteHangUp ends a call from the far
// side with NO CARRIER. A silent modem answers nothing at all.
//
// Every command line received is logged, as is every byte received in data state. Settings
// and logs may be used from any thread.

#include "sim/SimNode.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

inline constexpr std::chrono::milliseconds SIM_MODEM_GUARD_DEFAULT{1000};   // S12 = 50

struct SimModemAnswer {
    enum class Kind { Connect, Busy, NoCarrier, NoDialtone, Error, Silence };
    Kind kind = Kind::NoCarrier;
    std::chrono::milliseconds delay{100};   // from the dial command to the result
    std::string connectVerbose = "CONNECT 9600";
    std::string connectNumeric = "1";       // "1", "49", "7", ":" ... as the modem sends it

    static SimModemAnswer Connect(std::chrono::milliseconds delay = std::chrono::milliseconds{100},
                                  std::string numeric = "1", std::string verbose = "CONNECT 9600")
    {
        return {Kind::Connect, delay, std::move(verbose), std::move(numeric)};
    }
    static SimModemAnswer Result(Kind kind, std::chrono::milliseconds delay = std::chrono::milliseconds{100})
    {
        return {kind, delay, {}, {}};
    }
};

enum class SimModemState {
    Command,         // on hook, taking commands
    Dialing,         // a dial is in progress
    Data,            // on line: bytes go to the far side
    OnlineCommand,   // escaped from a call that is still up
};

class SimModem {
public:
    SimModem();    // creates the pty; throws std::runtime_error when none can be made
    ~SimModem();   // stops the thread
    SimModem(const SimModem&) = delete;
    SimModem& operator=(const SimModem&) = delete;

    const std::filesystem::path& SlavePath() const;
    void Start();
    void Stop();

    // The answer to a dial of `number` (compared by its digits and + * #). Numbers without a
    // script get the default answer (NO CARRIER after 100 ms).
    void SetAnswer(const std::string& number, const SimModemAnswer& answer);
    void SetDefaultAnswer(const SimModemAnswer& answer);
    // A controller at the far end of `number`.
    void Attach(const std::string& number, std::shared_ptr<SimNode> node);

    void SetEcho(bool on);
    void SetVerbose(bool on);
    void SetGuardTime(std::chrono::milliseconds guard);
    // Off: "+++" is data like any other (the escape character disabled).
    void SetEscapeEnabled(bool on);
    void SetSilent(bool silent);
    // The far side hangs up: a call that is up ends with NO CARRIER.
    void RemoteHangUp();

    SimModemState State() const;
    bool Echo() const;
    bool Verbose() const;
    // Every command line received, as received, without its CR.
    std::vector<std::string> Commands() const;
    // Every byte received in data state.
    std::vector<std::uint8_t> DataReceived() const;
    int Calls() const;        // dials that connected
    int Escapes() const;      // accepted "+++"
    int HangUps() const;      // calls ended by the DTE (ATH, or H while dialling)
    std::string LastNumber() const;
    // When the last byte of the latest frame reply was written (steady clock); for benchmarks.
    std::chrono::steady_clock::time_point LastReplyEnd() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
