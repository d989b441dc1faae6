#pragma once
// MyTapi: the telephone modem's data call of link mode LINK_MODEM. It initialises its use of
// the line (the "line application"), picks and opens the modem line, places the call, turns
// the line's messages into the state text, the connected flag and the result word that the
// dial-up window and the main frame read, posts UM_TAPI_NOTIFY to the window that asked for
// the call when the call breaks, and hangs up and releases everything.
//
// The line is the AT-command modem line (AtModemLine) of the first modem of the system's
// modem list that names a serial port (ModemList.h): the stand-in for the telephony
// interface's line devices, of which it keeps the call states and messages.
//
// Threads: MakeCall and HangUp on the user-interface thread; LineCallback on the line's own
// thread (one message at a time); the link thread reads Connected and CommLine and calls
// OnWriteFailure. The flags and the result word are atomic; the texts and the line are
// guarded by a lock that is never held while a notice is posted or the line is waited for.

#include "platform/Profile.h"
#include "server/dialup/AtModemLine.h"
#include "server/dialup/DialupCall.h"
#include "server/road/LinkSleeper.h"
#include "server/dialup/ModemLine.h"
#include "server/dialup/MyTapiStates.h"
#include "server/dialup/TapiNotifySink.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

// The wait between dropping the call and releasing the line.
inline constexpr std::chrono::milliseconds TAPI_DROP_WAIT{500};
// The call's time-outs, set when it connects: a read ends 25 ms after the last byte or after
// 5 ms per byte plus 3500 ms; a write after 1 ms per byte plus 20 ms.
inline constexpr std::chrono::milliseconds TAPI_READ_INTERVAL{25};
inline constexpr std::chrono::milliseconds TAPI_READ_TOTAL_PER_BYTE{5};
inline constexpr std::chrono::milliseconds TAPI_READ_TOTAL_CONSTANT{3500};
inline constexpr std::chrono::milliseconds TAPI_WRITE_TOTAL_PER_BYTE{1};
inline constexpr std::chrono::milliseconds TAPI_WRITE_TOTAL_CONSTANT{20};
// A shorter number places no call.
inline constexpr std::size_t TAPI_NUMBER_MIN = 3;

class MyTapi final : public ModemLine, public LineEvents, public DialupCall {
public:
    // The system's modem list and a real sleeper.
    MyTapi();
    MyTapi(platform::Profile modemList, std::shared_ptr<LinkSleeper> sleeper);
    // State text "Close", initialised flag 0; the line's thread is stopped (the engine has
    // hung up before).
    ~MyTapi() override;
    MyTapi(const MyTapi&) = delete;
    MyTapi& operator=(const MyTapi&) = delete;

    // Places a data call to `number`; `notifyWindow` receives UM_TAPI_NOTIFY. 0 when the call
    // was requested (progress and failure follow through the line's messages), and also for
    // a number of fewer than 3 characters (no call is placed). Otherwise an error code
    // (negative): LINEERR_INVALADDRESS for a number that is no dial string (nothing is sent),
    // or the line's error when it cannot be initialised or opened. Every failure known at once
    // also makes the result word negative. User-interface thread; up to a few seconds.
    std::int32_t MakeCall(const std::string& number, TapiNotifySink* notifyWindow) override;
    // Drops the call and releases the line: 1 when a line application existed, 0 (nothing
    // changes) when there was none. User-interface thread.
    int HangUp() override;
    // The engine's notice of a failed write or of too many failed exchanges: posts
    // UM_TAPI_NOTIFY with wParam 0 (the main frame then hangs up). Link thread; never blocks.
    void OnWriteFailure() override;

    bool Connected() const override { return connected_.load(); }
    // The connected call's line with the call's time-outs; null unless connected.
    std::shared_ptr<SerialLine> CommLine() override;

    // The line's messages: the result word rises by one, then the message is handled.
    void LineCallback(const LineMessage& m) override;

    std::string StateText() const override;
    std::int32_t ResultWord() const override { return resultWord_.load(); }
    bool Initialised() const { return initialised_.load(); }
    bool LineOpen() const { return lineOpen_.load(); }
    std::string Number() const;
    // The carrier probe given to every modem line opened from now on (AtModemLine.h).
    void SetCarrierProbe(AtModemLine::CarrierProbe probe);

private:
    std::int32_t InitializeLine();
    std::int32_t OpenLine();
    void Release();
    void SetText(std::string text);
    void Post(std::uint32_t wParam);

    platform::Profile modemList_;
    std::shared_ptr<LinkSleeper> sleeper_;

    std::atomic<bool> initialised_{false};
    std::atomic<bool> connected_{false};
    std::atomic<bool> lineOpen_{false};
    std::atomic<std::int32_t> resultWord_{0};

    mutable std::mutex mutex_;   // the fields below
    TapiNotifySink* notify_ = nullptr;
    std::shared_ptr<SerialLine> commLine_;
    std::string number_;
    std::string stateText_ = TAPI_TEXT_CLOSE;
    std::uint32_t callHandle_ = 0;
    int lineDevices_ = 0;
    int chosenDevice_ = 0;
    std::string chosenPort_;
    AtModemLine::CarrierProbe probe_;
    std::unique_ptr<AtModemLine> line_;   // created and destroyed on the user-interface thread
};
