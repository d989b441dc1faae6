/*
 * Shows warnings and beeps, or, while a recorder is set, hands it the text and stays silent; the
 * recorder and the beep count are shared by all callers.
 */
#include "monitor/KestrinMessageBox.h"

#include <QApplication>
#include <QMessageBox>

namespace {
std::function<void(const QString&)> g_recorder;
int g_beeps = 0;
constexpr const char* MESSAGE_TITLE = "Kestrin";
} // namespace

void KestrinMessageBox::Show(QWidget* parent, const QString& text)
{
    if (g_recorder) {
        g_recorder(text);
        return;
    }
    QMessageBox::warning(parent, QString::fromLatin1(MESSAGE_TITLE), text);
}

void KestrinMessageBox::Beep()
{
    ++g_beeps;
    if (!g_recorder) QApplication::beep();   // the platform has no tone of a chosen pitch
}

void KestrinMessageBox::SetRecorder(std::function<void(const QString&)> recorder)
{
    g_recorder = std::move(recorder);
    // Also reset when the recorder is removed, so read Beeps() before that.
    g_beeps = 0;
}

int KestrinMessageBox::Beeps()
{
    return g_beeps;
}
