#pragma once
// Opens serial ports by their names "COM1", "COM2" ... for the link opening. Called on the
// user-interface thread with the link thread paused or not started.

#include "server/road/SerialLine.h"

#include <memory>
#include <string_view>

class SerialOpener {
public:
    virtual ~SerialOpener() = default;
    // Opens the named port for reading and writing, not shared with any other holder, only
    // when the device exists. Null when it cannot be opened.
    virtual std::unique_ptr<SerialLine> Open(std::string_view comName) = 0;
};
