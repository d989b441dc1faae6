#pragma once
// Runs the user-interface thread's events until `until` holds or `limit` has passed; true when
// it held. For tests and tools that drive a dialog whose jobs run on a worker.

#include "tests/support/WaitFor.h"

#include <QApplication>

#include <chrono>
#include <functional>

inline bool PumpUntil(const std::function<bool()>& until, std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    return testsupport::WaitFor(
        [&] {
            QApplication::processEvents(QEventLoop::AllEvents, 10);
            return until();
        },
        limit);
}
