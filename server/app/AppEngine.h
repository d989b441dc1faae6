#pragma once
// The link engine as the shell drives it: start-up and shut-down, the flags and values the
// main frame reads and sets, the request path of the dialogs. SioAppEngine forwards to a
// CMcuSio (the program's theSio); tests use a fake. User-interface thread unless said.

#include "server/engine/CMcuSio.h"
#include "server/dialup/MyTapi.h"
#include "server/road/PopupSink.h"

#include <functional>
#include <string>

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
    virtual int Transact(std::size_t len, std::span<std::uint8_t, REQUEST_BUFFER_SIZE> request,
                         std::span<std::uint8_t, REQUEST_BUFFER_SIZE> reply) = 0;
    // "McuMsgServer" of the started engine; null before Start.
    virtual platform::NamedSemaphore* MessageSemaphore() const = 0;
    // The main frame for the engine's tray icons and for the GSM channels' icons and popups
    // (null, null: withdrawn). Once it has returned with nulls no call into the old frame is
    // running or will start. User-interface thread.
    virtual void SetMainFrame(LinkIndicator* icons, PopupSink* popups) = 0;
};

class SioAppEngine final : public AppEngine {
public:
    explicit SioAppEngine(CMcuSio& sio) : sio_(sio) {}
    int OpenLink() override { return sio_.OpenLink(); }
    int Start() override { return sio_.Start(); }
    int RunLinkThread() override { return sio_.RunLinkThread(); }
    int Stop() override { return sio_.Stop(); }
    int CloseLink() override { return sio_.CloseLink(); }
    ShareBlock* Share() override { return sio_.Share(); }
    LinkClockState& ClockState() override { return sio_.ClockState(); }
    std::int32_t LinkMode() const override { return sio_.LinkMode(); }
    std::int32_t NetworkFormCopy() const override { return sio_.NetworkFormCopy(); }
    // Without the engine's own modem line no call is ever made.
    std::string ModemStateText() const override { return sio_.Tapi() ? sio_.Tapi()->StateText() : std::string("Close"); }
    bool ModemConnected() const override { return sio_.Modem().Connected(); }
    int HangUp() override { return sio_.Modem().HangUp(); }
    int Transact(std::size_t len, std::span<std::uint8_t, REQUEST_BUFFER_SIZE> request,
                 std::span<std::uint8_t, REQUEST_BUFFER_SIZE> reply) override
    {
        return sio_.Transact(len, request, reply);
    }
    platform::NamedSemaphore* MessageSemaphore() const override { return sio_.MessageSemaphore(); }
    void SetMainFrame(LinkIndicator* icons, PopupSink* popups) override
    {
        sio_.SetMainFrame(icons, popups);
    }

private:
    CMcuSio& sio_;
};
