#pragma once
// A BarProgress sink that posts each step from the worker to a dialog's own bar; a step posted
// after the bar is gone is dropped with it.

#include "server/dialogs/BarProgress.h"

#include <QMetaObject>
#include <QProgressBar>

inline std::function<void(int, int)> PostToBar(QProgressBar* bar)
{
    return [bar](int value, int maximum) {
        QMetaObject::invokeMethod(
            bar,
            [bar, value, maximum] {
                bar->setRange(0, maximum);
                bar->setValue(value);
            },
            Qt::QueuedConnection);
    };
}
