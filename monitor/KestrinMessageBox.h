#pragma once
// Kestrin's message boxes and its beep, with a seam for tests: while a recorder is set, a
// message goes to it instead of a modal box (nothing modal ever blocks a test), and beeps are
// counted. Window thread.

#include <QString>

#include <functional>

class QWidget;

class KestrinMessageBox {
public:
    // A modal box with the text, the program's name as its title, a warning icon and OK.
    static void Show(QWidget* parent, const QString& text);
    // The short tone after a reply.
    static void Beep();

    // Test seam: messages go to `recorder` (none: boxes again); beeps are counted.
    static void SetRecorder(std::function<void(const QString&)> recorder);
    static int Beeps();
};
