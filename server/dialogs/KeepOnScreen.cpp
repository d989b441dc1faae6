#include "server/dialogs/KeepOnScreen.h"

#include <QScreen>
#include <QWidget>

#include <algorithm>

void KeepOnScreen(QWidget& window)
{
    if (!window.isWindow() || !window.isVisible()) return;
    const QScreen* screen = window.screen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    QRect frame = window.frameGeometry();
    if (area.contains(frame)) return;
    const QWidget* parent = window.parentWidget();
    frame.moveCenter(parent ? parent->window()->frameGeometry().center() : area.center());
    frame.moveLeft(std::max(area.left(), std::min(frame.left(), area.right() + 1 - frame.width())));
    frame.moveTop(std::max(area.top(), std::min(frame.top(), area.bottom() + 1 - frame.height())));
    window.move(frame.topLeft());
}
