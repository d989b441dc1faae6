#pragma once
// "McuMsgServer" as the main frame takes it around a login or logout record: the semaphore
// of the running engine, opened by name at each take, so that before the engine has started
// (the login at a first start) there is nothing to take and the record is written without
// it. User-interface thread.

#include "platform/NamedSemaphore.h"
#include "server/app/TraySession.h"

#include <chrono>
#include <memory>

class McuMsgServerLock final : public MessageLock {
public:
    // True when taken within `wait`; false when the semaphore does not exist or stayed taken.
    bool Acquire(std::chrono::milliseconds wait) override;
    // Gives it back when Acquire took it; otherwise nothing.
    void Release() override;

private:
    std::unique_ptr<platform::NamedSemaphore> held_;
};
