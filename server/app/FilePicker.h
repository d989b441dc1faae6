#pragma once
// The shell's file and printer choosers, behind one small interface as ShellMessages, so that a
// test answers them in advance (tests/support/RecordingFilePicker.h) and nothing modal ever
// blocks it. Every dialog that picks a file goes through it. User-interface thread.

#include <QString>
#include <QStringList>

class QPrinter;
class QWidget;

class FilePicker {
public:
    virtual ~FilePicker() = default;
    // The file chosen to open, filter as "537(*.bmp)"; empty when cancelled.
    virtual QString OpenFileName(QWidget* parent, const QString& filter) = 0;
    // The file chosen to save under, starting at `suggested`; empty when cancelled.
    virtual QString SaveFileName(QWidget* parent, const QString& filter, const QString& suggested) = 0;
    // The print dialog over `printer`; true when the user chose to print.
    virtual bool ChoosePrinter(QWidget* parent, QPrinter& printer) = 0;
    // The folder chosen under `title`, starting at `start`; empty when cancelled.
    virtual QString FolderName(QWidget* parent, const QString& title, const QString& start) = 0;
};

class QtFilePicker final : public FilePicker {
public:
    QString OpenFileName(QWidget* parent, const QString& filter) override;
    QString SaveFileName(QWidget* parent, const QString& filter, const QString& suggested) override;
    bool ChoosePrinter(QWidget* parent, QPrinter& printer) override;
    QString FolderName(QWidget* parent, const QString& title, const QString& start) override;
};
