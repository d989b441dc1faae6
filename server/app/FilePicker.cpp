/*
 * Shows the toolkit's modal choosers and passes their answers back; each call returns only once
 * the user has closed the dialog.
 */
#include "server/app/FilePicker.h"

#include <QDialog>
#include <QFileDialog>
#include <QPrintDialog>

QString QtFilePicker::OpenFileName(QWidget* parent, const QString& filter)
{
    return QFileDialog::getOpenFileName(parent, QString(), QString(), filter);
}

QString QtFilePicker::SaveFileName(QWidget* parent, const QString& filter, const QString& suggested)
{
    return QFileDialog::getSaveFileName(parent, QString(), suggested, filter);
}

bool QtFilePicker::ChoosePrinter(QWidget* parent, QPrinter& printer)
{
    // The dialog works on the caller's printer itself, so the accepted settings are found there.
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

QString QtFilePicker::FolderName(QWidget* parent, const QString& title, const QString& start)
{
    return QFileDialog::getExistingDirectory(parent, title, start);
}
