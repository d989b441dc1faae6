#pragma once
// The modem call as the dial-up window drives it: place it, follow its state text, connected
// flag and result word on each tick, hang it up. MyTapi is the real one; tests give a fake.
// User-interface thread.

#include "server/dialup/MyTapiStates.h"
#include "server/dialup/TapiNotifySink.h"

#include <cstdint>
#include <string>

class DialupCall {
public:
    virtual ~DialupCall() = default;
    // 0 when the call was requested, otherwise an error code; `notifyWindow` gets
    // UM_TAPI_NOTIFY when the call breaks.
    virtual std::int32_t MakeCall(const std::string& number, TapiNotifySink* notifyWindow) = 0;
    // Drops the call and releases the line; 0 when there was nothing to release.
    virtual int HangUp() = 0;
    virtual std::string StateText() const = 0;
    virtual bool Connected() const = 0;
    // Negative after a failure.
    virtual std::int32_t ResultWord() const = 0;
};

// No modem line: every call fails at once.
class NoDialupCall final : public DialupCall {
public:
    std::int32_t MakeCall(const std::string&, TapiNotifySink*) override { return LINEERR_NODEVICE; }
    int HangUp() override { return 0; }
    std::string StateText() const override { return TAPI_TEXT_CLOSE; }
    bool Connected() const override { return false; }
    std::int32_t ResultWord() const override { return LINEERR_NODEVICE; }
};
