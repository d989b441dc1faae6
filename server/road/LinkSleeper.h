#pragma once
// The waits of the roads go through a sleeper, so that unit tests record them instead of
// sleeping. Called on the link thread.

#include <chrono>
#include <thread>

class LinkSleeper {
public:
    virtual ~LinkSleeper() = default;
    virtual void Sleep(std::chrono::milliseconds d) = 0;
};

// Sleeps for real.
class RealSleeper final : public LinkSleeper {
public:
    void Sleep(std::chrono::milliseconds d) override { std::this_thread::sleep_for(d); }
};
