#pragma once
// The link engine as the shell drives it: start-up and shut-down, the flags and values the
// main frame reads and sets, the request path of the dialogs. SioAppEngine forwards to a
// CMcuSio (the program's theSio); tests use a fake. User-interface thread unless said.

#include "protocol/ControllerRequest.h"
#include "server/engine/LinkClockState.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

class DialupCall;
class LinkIndicator;
struct MessageRecord;
class PopupSink;
struct ShareBlock;
namespace platform {
class NamedSemaphore;
}

// A request kept to be sent later: [n][DID][CTL][data], `len` + 1 bytes.
struct KeptRequest {
    std::array<std::uint8_t, REQUEST_BUFFER_SIZE> request{};
    std::size_t len = 0;
};

class AppEngine {
public:
    virtual ~AppEngine() = default;
    virtual int OpenLink() = 0;
    virtual int Start() = 0;
    // Resumes (starts) the link thread that Start prepared.
    virtual int RunLinkThread() = 0;
    virtual int Stop() = 0;
    virtual int CloseLink() = 0;
    // The mapped shared block of a started engine; null before Start and after Stop.
    virtual ShareBlock* Share() = 0;
    virtual LinkClockState& ClockState() = 0;
    virtual std::int32_t LinkMode() const = 0;
    virtual std::int32_t NetworkFormCopy() const = 0;
    // The modem call's state text ("Close" while no call is made) and whether a call is up.
    virtual std::string ModemStateText() const = 0;
    virtual bool ModemConnected() const = 0;
    virtual int HangUp() = 0;
    // The engine's modem call, which the dial-up window places and follows; null without one.
    virtual DialupCall* Dialup() = 0;
    // The link thread serves requests only and polls no node while set (template transfers).
    // Any thread.
    virtual void SetMailboxesOnly(bool on) = 0;
    virtual int Transact(std::size_t len, std::span<std::uint8_t, REQUEST_BUFFER_SIZE> request,
                         std::span<std::uint8_t, REQUEST_BUFFER_SIZE> reply) = 0;
    // The same, given up once `stop` is requested: 0 at once, the answer dropped (a dialog's
    // end). An engine that cannot give a request up waits as Transact does.
    virtual int TransactUntilStopped(std::size_t len, std::span<std::uint8_t, REQUEST_BUFFER_SIZE> request,
                                     std::span<std::uint8_t, REQUEST_BUFFER_SIZE> reply, std::stop_token)
    {
        return Transact(len, request, reply);
    }
    // Requests that must still go out after their dialog is gone (a closed transfer's readers
    // turned back to scanning), in order, each bounded as Transact is, on a thread of the
    // engine's that Stop joins. An engine without one sends them now.
    virtual void SendAfterClose(std::vector<KeptRequest> steps)
    {
        for (KeptRequest& k : steps) {
            std::array<std::uint8_t, REQUEST_BUFFER_SIZE> reply{};
            Transact(k.len, k.request, reply);
        }
    }
    // "McuMsgServer" of the started engine; null before Start.
    virtual platform::NamedSemaphore* MessageSemaphore() const = 0;
    // The main frame for the engine's tray icons and for the GSM channels' icons and popups
    // (null, null: withdrawn). Once it has returned with nulls no call into the old frame is
    // running or will start. User-interface thread.
    virtual void SetMainFrame(LinkIndicator* icons, PopupSink* popups) = 0;

    // --- The network plan and the message import ---
    // The pause of the link thread, acknowledged and counted (CMcuSio::PauseLinkThread):
    // every PauseLinkThread is followed by one ResumeLinkThread, whatever it returned.
    virtual bool PauseLinkThread(std::chrono::milliseconds timeout) = 0;
    virtual void ResumeLinkThread() = 0;
    virtual void SetNetworkFormCopy(std::int32_t form) = 0;
    // The link thread drops its kept TCP/IP connection before its next pass.
    virtual void SetPlanChanged() = 0;
    virtual bool PollOn() const = 0;
    virtual void SetPollOn(bool on) = 0;

    // --- The communication settings ---
    // The poll interval in milliseconds, read by the link thread's next pass.
    virtual std::int32_t PollInterval() const = 0;
    virtual void SetPollInterval(std::int32_t ms) = 0;
    // The installed modem's name as OpenLink found it; empty when there is none.
    virtual std::string ModemName() const = 0;

    // --- The attendance and system settings ---
    // The backup copy of the message files for the next record written.
    virtual void SetEventBackup(bool on, const std::string& folder) = 0;
    // The record applied to the attendance file of its date (the engine's event store), while
    // the link thread is paused. True when applied.
    virtual bool UpdateDutyFile(const MessageRecord& record) = 0;
};
