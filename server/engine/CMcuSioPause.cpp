// The pause handshake between the user-interface thread and the link thread: the link is
// reopened only after the thread has said that it is between passes and only sleeping.

#include "server/engine/CMcuSio.h"

bool CMcuSio::PauseLinkThread(std::chrono::milliseconds timeout)
{
    {
        std::lock_guard lock(pauseMutex_);
        ++pauseCount_;
        pause_.store(true);
    }
    // The thread acknowledges at the top of its next pass: end its wait so that it comes now.
    WakeLinkThread();
    std::unique_lock lock(pauseMutex_);
    return pauseCv_.wait_for(lock, timeout, [this] { return LinkQuiet(); });
}

void CMcuSio::ResumeLinkThread()
{
    std::lock_guard lock(pauseMutex_);
    if (pauseCount_ > 0) --pauseCount_;
    if (pauseCount_ > 0) return;
    pause_.store(false);
    pauseAcked_ = false;
}

void CMcuSio::ClearPause()
{
    std::lock_guard lock(pauseMutex_);
    pauseCount_ = 0;
    pause_.store(false);
    pauseAcked_ = false;
}

bool CMcuSio::AcknowledgePause()
{
    {
        std::lock_guard lock(pauseMutex_);
        if (!pause_.load()) return false;
        pauseAcked_ = true;
    }
    pauseCv_.notify_all();
    return true;
}

void CMcuSio::SetThreadRunning(bool running)
{
    {
        std::lock_guard lock(pauseMutex_);
        threadRunning_.store(running);
        // A new thread has acknowledged nothing yet.
        if (running) pauseAcked_ = false;
    }
    pauseCv_.notify_all();
}

bool CMcuSio::LinkQuiet() const
{
    return !threadRunning_.load() || (pause_.load() && pauseAcked_);
}
