/*
 * Takes and returns the engine's named message semaphore, opening it afresh each time.
 */
#include "server/app/login/McuMsgServerLock.h"

#include "server/engine/include/PeloxClient.h"

bool McuMsgServerLock::Acquire(std::chrono::milliseconds wait)
{
    held_.reset();
    std::unique_ptr<platform::NamedSemaphore> s = platform::NamedSemaphore::Open(PELOX_MESSAGE_SEMAPHORE);
    if (!s || !s->Wait(wait)) return false;
    // Kept only after a successful wait, so Release never gives back an untaken semaphore.
    held_ = std::move(s);
    return true;
}

void McuMsgServerLock::Release()
{
    if (!held_) return;
    held_->Release();
    held_.reset();
}
