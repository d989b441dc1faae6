#pragma once
// Opens serial ports by their names "COM1", "COM2" ... for the link opening. Called on the
// user-interface thread with the link thread paused or not started.

#include "server/road/SerialLine.h"

#include <memory>
#include <string>
#include <string_view>

// Why a port did not open, in words for the operator.
struct SerialOpenFailure {
    std::string device;   // the device the name stands for ("/dev/ttyS2", a link and its target)
    std::string reason;   // the system's reason
};

class SerialOpener {
public:
    virtual ~SerialOpener() = default;
    // Opens the named port for reading and writing, not shared with any other holder, only
    // when the device exists. Null when it cannot be opened; then `failure`, when given,
    // says why.
    virtual std::unique_ptr<SerialLine> Open(std::string_view comName, SerialOpenFailure* failure) = 0;
};
