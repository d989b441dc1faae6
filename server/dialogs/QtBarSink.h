#pragma once
// BarProgress sinks that post each step (each status text) from the worker to a dialog's own bar
// (status line); a step posted after its widget is gone is dropped with it.

#include "server/dialogs/BarProgress.h"

#include <QLabel>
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

inline std::function<void(const std::string&)> PostToLabel(QLabel* label)
{
    return [label](const std::string& text) {
        QMetaObject::invokeMethod(
            label, [label, t = QString::fromStdString(text)] { label->setText(t); }, Qt::QueuedConnection);
    };
}
