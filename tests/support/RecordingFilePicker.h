#pragma once
// Answers from what the test set in advance: the next file names in order (none left: cancelled)
// and whether to print; keeps the filters it was asked with.

#include "server/app/FilePicker.h"

#include <QString>
#include <QStringList>

class RecordingFilePicker final : public FilePicker {
public:
    QString OpenFileName(QWidget*, const QString& filter) override { return Next(filter); }
    QString SaveFileName(QWidget*, const QString& filter, const QString&) override { return Next(filter); }
    QString FolderName(QWidget*, const QString&, const QString&) override { return Next(QString()); }
    bool ChoosePrinter(QWidget*, QPrinter&) override
    {
        ++printDialogs;
        return printAccepted;
    }

    QStringList nextFileNames;
    bool printAccepted = false;
    QStringList filters;
    int printDialogs = 0;

private:
    QString Next(const QString& filter)
    {
        filters << filter;
        return nextFileNames.isEmpty() ? QString() : nextFileNames.takeFirst();
    }
};
