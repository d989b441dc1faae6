/*
 * Holds the instance lock in a member that is set only when every start-up check has passed, so a
 * refused copy never counts as holding it.
 */
#include "server/app/InstanceGuard.h"

#include "platform/NamedObject.h"
#include "platform/WindowDirectory.h"

bool InstanceGuard::Acquire()
{
    if (lock_) return true;
    auto lock = platform::NamedSemaphore::Create(INSTANCE_LOCK_NAME);
    if (!lock || !lock->TryWait()) return false;
    // Checked with the lock already taken, so refusing must give it back.
    if (platform::NamedObjectExists(RUNNING_ENGINE_OBJECT)) {
        lock->Release();
        return false;
    }
    lock_ = std::move(lock);
    return true;
}

void InstanceGuard::Release()
{
    if (!lock_) return;
    lock_->Release();
    lock_.reset();
}

bool InstanceGuard::BringUpRunning(std::string_view title)
{
    return platform::PostToWindowTitled(title, platform::WindowMessage{platform::WM_PELOX_ACTIVATE, 0, 0});
}
