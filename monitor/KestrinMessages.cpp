#include "monitor/KestrinMessages.h"

#include <QApplication>
#include <QMessageBox>

namespace {
constexpr const char* MESSAGE_TITLE = "Kestrin";
} // namespace

void QtKestrinMessages::Show(QWidget* parent, const QString& text)
{
    QMessageBox::warning(parent, QString::fromLatin1(MESSAGE_TITLE), text);
}

void QtKestrinMessages::Beep()
{
    QApplication::beep();   // the platform has no tone of a chosen pitch
}
