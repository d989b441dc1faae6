#pragma once
// The door controller's write-back after the parameter sheet closed with its write button
// after a good read: the UpdateNode.txt line and the front-end notice first (a renumber whose
// acknowledgement was lost may still have happened), then the clock (one reading of the
// clock), each group loaded since the last good read, the anti-passback block when the door
// page stored it, and last the basic parameters with the new node number, every request to
// the number that was read through the channel it was read through. The first write not
// acknowledged ends it with 10007; link block 0's reply is not examined, and only when it
// brought no reply at all is 10007 shown after the last request. A good renumber clears the
// old number's poll flag, except in NET_FORM_318E, where the flags are the network
// controllers'. No line could be appended: nothing is sent and no notice goes out.

#include "platform/Clock.h"
#include "server/tools/door/CRdbShell.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>

class RdbWriteBack {
public:
    // `notify` posts UM_NODES_CHANGED with its wParam; `pollNode` is the ShareBlock's (empty:
    // none to clear).
    RdbWriteBack(CRdbShell& sheet, const platform::Clock& clock, std::string dataFolder,
                 std::function<void(std::uint32_t)> notify, std::span<std::int32_t> pollNode);

    // The sheet ended with IDOK after a good read.
    bool Due() const;
    // How many requests Run sends when all are acknowledged.
    int RequestCount() const;
    // True when every request was acknowledged.
    bool Run();

private:
    bool Write(std::uint8_t cmd, std::span<const std::uint8_t> data);

    CRdbShell& sheet_;
    const platform::Clock& clock_;
    std::string dataFolder_;
    std::function<void(std::uint32_t)> notify_;
    std::span<std::int32_t> pollNode_;
};
