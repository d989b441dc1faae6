// A pass waits for "McuThreadEvent" for the poll interval, never less than 200 ms.

#include "server/engine/CMcuSio.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

TEST(PassWait, PollIntervalWithAFloorOf200ms)
{
    const std::pair<std::int32_t, std::chrono::milliseconds> cases[] = {
        {100, 200ms}, {199, 200ms}, {200, 200ms}, {500, 500ms}, {0, 200ms}, {-50, 200ms}, {5000, 5000ms}};
    for (auto [interval, wait] : cases) EXPECT_EQ(CMcuSio::PassWait(interval), wait) << interval;
}
