#pragma once
// Keeps the texts, and whether each had the error (stop) icon, instead of showing them.

#include "server/app/ShellMessages.h"

#include <QList>
#include <QString>
#include <QStringList>

class RecordingMessages final : public ShellMessages {
public:
    void Show(const QString& text, bool error) override
    {
        shown << text;
        errorIcons << error;
    }
    QStringList shown;
    QList<bool> errorIcons;
};
