#pragma once
// The window that asked for a modem call, as MyTapi reaches it: UM_TAPI_NOTIFY is posted to
// it when the call breaks. The main frame implements it (its handler hangs up and brings up
// the dial-up window).

#include <cstdint>

inline constexpr unsigned UM_TAPI_NOTIFY = 0x464;   // the platform's first user message + 100
// The dial-up window's end (the call connected, or Disconnect): the main window closes it.
inline constexpr unsigned UM_DIALUP_DONE = 0x4C8;   // the platform's first user message + 200
inline constexpr std::uint32_t DIALUP_DONE_WPARAM = 2;

// wParam values of UM_TAPI_NOTIFY besides a failed request's error code.
inline constexpr std::uint32_t TAPI_NOTIFY_WRITE_FAILED = 0;       // a write failed on the call
inline constexpr std::uint32_t TAPI_NOTIFY_BUSY = 0x40;            // the line was busy
inline constexpr std::uint32_t TAPI_NOTIFY_DISCONNECTED = 0x4000;  // the call was disconnected

class TapiNotifySink {
public:
    virtual ~TapiNotifySink() = default;
    // Posts (message, wParam, lParam) to the window. Any thread; never blocks and never calls
    // back into MyTapi.
    virtual void Post(unsigned message, std::uint32_t wParam, std::int32_t lParam) = 0;
};
