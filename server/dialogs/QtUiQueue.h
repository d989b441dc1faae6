#pragma once
// The UiQueue of the Qt event loop: work posted from any thread runs on the user-interface
// thread, in order, also inside a modal dialog's loop.

#include "server/dialogs/RequestRunner.h"

#include <QCoreApplication>

class QtUiQueue final : public UiQueue {
public:
    void Post(std::function<void()> work) override
    {
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
    }
};
