#pragma once
// Keeps the texts and counts the beeps instead of showing boxes (tests, benchmarks).

#include "monitor/KestrinMessages.h"

#include <QString>
#include <QStringList>

class RecordingKestrinMessages final : public KestrinMessages {
public:
    void Show(QWidget*, const QString& text) override { shown << text; }
    void Beep() override { ++beeps; }
    QStringList shown;
    int beeps = 0;
};
