#pragma once
// Kestrin's message boxes and its beep, behind one small interface as the server's
// ShellMessages: the program shows real boxes (QtKestrinMessages), a test answers them without
// a box appearing (tests/support/), so nothing modal ever blocks it. Window thread.

#include <QString>
#include <QStringList>

class QWidget;

class KestrinMessages {
public:
    virtual ~KestrinMessages() = default;
    // A modal box with the text, the program's name as its title, a warning icon and OK.
    virtual void Show(QWidget* parent, const QString& text) = 0;
    // The short tone after a reply.
    virtual void Beep() = 0;
};

class QtKestrinMessages final : public KestrinMessages {
public:
    void Show(QWidget* parent, const QString& text) override;
    void Beep() override;
};
