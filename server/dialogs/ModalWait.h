#pragma once
// A bounded wait run off the user-interface thread under a small application-modal box (its
// text and a busy bar): the windows keep painting and their timers run, but no input reaches
// them until the wait has ended. The box ignores Escape and closing. User-interface thread.

#include <QString>

#include <functional>

class QWidget;

// Runs `wait` on a worker and returns its result once it has ended.
bool RunModalWait(QWidget* parent, const QString& text, const std::function<bool()>& wait);
