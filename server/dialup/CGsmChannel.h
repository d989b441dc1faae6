#pragma once
// CGsmChannel: one node's GSM modem, reached through the engine's one PeloxComm port object,
// which all 256 channels share (it is opened on the port of whichever channel dials; only
// one call is up at a time). Dial brings up a data call with AT commands in raw mode,
// Exchange sends controller frames over it in framed mode, HangUp ends it.
//
// Threads: Dial, Exchange, HangUp and the schedule run on the link thread only (the
// destructor after the link thread has ended); the shell slot may be set from any thread.
// Every wait goes through the sleeper and every transfer is bounded by the library's time-outs.

#include "platform/Clock.h"
#include "server/dialup/GsmSchedule.h"
#include "server/dialup/GsmShellSlot.h"
#include "server/road/LinkSleeper.h"
#include "server/dialup/PeloxCommApi.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// What the engine hands each channel at its start.
struct GsmChannelEnv {
    PeloxCommApi* api = nullptr;
    PeloxPort* port = nullptr;              // the shared port object; null: the channel does nothing
    const platform::Clock* clock = nullptr;
    LinkSleeper* sleeper = nullptr;
    const GsmShellSlot* shell = nullptr;    // the main frame: popups and the tray icon
    // True once the link thread is asked to end; null or empty: never.
    const std::function<bool()>* stopRequested = nullptr;
};

// The waits of the modem conversation.
inline constexpr std::chrono::milliseconds GSM_COLLECT_WAIT{300};       // between reads of an AT reply
inline constexpr std::chrono::milliseconds GSM_DIAL_PASS_WAIT{500};     // after a dial pass that brought nothing
inline constexpr std::chrono::milliseconds GSM_ESCAPE_GUARD{1100};      // silence before "+++"
inline constexpr std::chrono::milliseconds GSM_ESCAPE_CHECK_WAIT{100};  // between checks for the answer
inline constexpr int GSM_DIAL_PASSES = 100;          // passes 0..99 of the dial wait
inline constexpr int GSM_DIAL_LAST_QUIET_PASS = 91;  // from this pass on a read with nothing ends the dial
inline constexpr int GSM_ESCAPE_ATTEMPTS = 5;
inline constexpr int GSM_ESCAPE_CHECKS = 10;
inline constexpr std::uint16_t GSM_READ_CAPACITY = 100;  // bytes one hand-over takes
inline constexpr std::size_t GSM_COLLECT_MAX = 512;      // the echo of the longest Dial and its result

class CGsmChannel {
public:
    // Holds the AT command lines and a framed request.
    static constexpr std::size_t COMMAND_BUFFER_SIZE = 256;
    // A raw transaction hands over up to 2047 bytes; a framed reply is at most 257.
    static constexpr std::size_t REPLY_BUFFER_SIZE = SP_MAX_RAW_REPLY + 1;

    // A new channel: no modem port, not connected, no retry, no last slot.
    CGsmChannel() = default;
    // Hangs up and closes the port when a call is up and the channel is still attached.
    ~CGsmChannel();
    CGsmChannel(const CGsmChannel&) = delete;
    CGsmChannel& operator=(const CGsmChannel&) = delete;

    void Attach(const GsmChannelEnv& env) { env_ = env; }
    // Forgets the port object (the owner is about to delete it).
    void Detach() { env_.port = nullptr; }

    // Opens the shared port on portIndex (0-based: modem port - 1) and dials the dial text.
    // True when the data call is up (framed mode then). Link thread; up to about 45 s.
    bool Dial(int portIndex);
    // Sends one request (DID, CTL, data; count bytes in) in framed mode. True when a good
    // reply frame came: it is copied whole (0x7E .. SUM) to reply, which must hold replySize
    // bytes. count carries the reply's length back, 0 when nothing came. Shows IDI_LINK_OK or
    // IDI_LINK_ERROR. Link thread.
    bool Exchange(const std::uint8_t* request, std::uint8_t* reply, std::size_t replySize, std::uint16_t& count);
    // Ends the call: "+++" after the guard time (up to five times, until the modem answers),
    // then "ATH", and shows the hang-up popup. The port stays open. Link thread. Once the link
    // thread is asked to end, a call that is up is left as it is: the engine's end hangs up
    // every connected channel (with the stop check cleared).
    void HangUp();

    // --- What the GSM table sets (engine start, before the link thread runs) ---
    void Reset();   // modem port 0, dial text empty, all dial times 0
    // modemPort: 1-based serial port of the node's modem, 0 = no GSM node.
    void SetModem(std::int32_t modemPort, std::int32_t nodeNumber) { modemPort_ = modemPort, node_ = nodeNumber; }
    void SetDialText(std::string text) { dialText_ = std::move(text); }
    void SetDialTime(int index, std::int32_t minute) { dialTimes_.at(static_cast<std::size_t>(index)) = minute; }

    std::int32_t ModemPort() const { return modemPort_; }
    std::int32_t NodeNumber() const { return node_; }
    const std::string& DialText() const { return dialText_; }
    const GsmDialTimes& DialTimes() const { return dialTimes_; }

    // --- Call state (link thread) ---
    bool Connected() const { return connected_; }
    GsmDialState& Schedule() { return schedule_; }
    const GsmDialState& Schedule() const { return schedule_; }
    std::int32_t EmptyPolls() const { return emptyPolls_; }
    void SetEmptyPolls(std::int32_t n) { emptyPolls_ = n; }
    // Minute of the day at which the call came up.
    std::int32_t ConnectionMinute() const { return connectionMinute_; }

private:
    int NowMinute() const;
    bool StopRequested() const { return env_.stopRequested && *env_.stopRequested && (*env_.stopRequested)(); }
    void Sleep(std::chrono::milliseconds d) const;
    // Sends an AT command line in raw mode and collects its reply until a read brings
    // nothing; false when nothing came within the library's reply wait.
    bool SendAtCommand(std::string_view line);
    // Brings the modem on hook: "+++" attempts while a call may be up, then "ATH" in any
    // case. Leaves the channel not connected.
    void HangUpModem(bool mayBeUp);
    void Popup(std::string_view title, std::string_view text) const;
    void ClosePort();

    GsmChannelEnv env_;
    bool connected_ = false;
    GsmDialState schedule_;
    std::string dialText_;
    std::int32_t modemPort_ = 0;
    std::int32_t node_ = 0;
    GsmDialTimes dialTimes_{};
    std::array<std::uint8_t, COMMAND_BUFFER_SIZE> command_{};
    std::array<std::uint8_t, REPLY_BUFFER_SIZE> reply_{};
    std::int32_t emptyPolls_ = 0;
    std::int32_t connectionMinute_ = 0;
};
