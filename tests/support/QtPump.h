#pragma once
// Runs the user-interface thread's events until `until` holds or `limit` has passed; true when
// it held. For tests and tools that drive a dialog whose jobs run on a worker.

#include "tests/support/WaitFor.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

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

// Runs `open`, which shows a modal dialog and returns once it is closed. Once a modal window has
// come (within `limit`), modal windows are asked to close until none is left (a dialog with a job
// in flight waits for it); returns the first one's caption (empty: none came). Watched, not
// timed, so a dialog that takes a while to come is still found.
template <class Open>
QString CloseFirstModal(Open&& open, std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    QString caption;
    bool seen = false;
    QElapsedTimer age;
    age.start();
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            if (!seen) caption = modal->windowTitle();
            seen = true;
            modal->close();
        } else if (seen || age.elapsed() > limit.count()) {
            watch.stop();
        }
    });
    watch.start(10);
    open();
    return caption;
}
