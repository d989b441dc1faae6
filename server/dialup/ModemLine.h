#pragma once
// The telephone modem's data call as the engine sees it: whether a call is up, the line to
// write and read frames on, hang-up and the write-failure handling. The call itself is placed
// and watched on the user-interface thread; the link thread only reads Connected and
// CommLine and calls OnWriteFailure.

#include "server/road/SerialLine.h"

#include <memory>

class ModemLine {
public:
    virtual ~ModemLine() = default;

    // True while a data call is up. Any thread; never blocks.
    virtual bool Connected() const = 0;
    // The data call's line, with the time-outs the call set on it; null when no call is up.
    // Shared, so that a hang-up on the user-interface thread cannot free the line under an
    // exchange that is using it (the hang-up may still end the line's transfers).
    virtual std::shared_ptr<SerialLine> CommLine() = 0;
    // Drops the call and releases the line: 1 when there was a line in use to release, 0 when
    // there was none (nothing changes then). User-interface thread.
    virtual int HangUp() = 0;
    // The road's notice after a failed write, and after more than MODEM_FAILURE_LIMIT failed
    // exchanges in a row: the call is to be ended. Link thread; must not block.
    virtual void OnWriteFailure() = 0;
};

// No modem: no call is ever up.
class NoModemLine final : public ModemLine {
public:
    bool Connected() const override { return false; }
    std::shared_ptr<SerialLine> CommLine() override { return nullptr; }
    int HangUp() override { return 0; }
    void OnWriteFailure() override {}
};
