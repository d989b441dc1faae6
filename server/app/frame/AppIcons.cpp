#include "server/app/frame/AppIcons.h"

#include "server/app/CommandIds.h"
#include "server/road/LinkIndicator.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>

namespace {

QPixmap ProgramPixmap(int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size / 32.0;
    // A door in its frame, with a card reader beside it.
    p.setPen(QPen(QColor(30, 50, 90), 1.5 * s));
    p.setBrush(QColor(70, 110, 170));
    p.drawRoundedRect(QRectF(6 * s, 3 * s, 16 * s, 26 * s), 2 * s, 2 * s);
    p.setBrush(QColor(230, 200, 80));
    p.drawEllipse(QPointF(18 * s, 16 * s), 1.8 * s, 1.8 * s);
    p.setBrush(QColor(40, 40, 40));
    p.drawRoundedRect(QRectF(24 * s, 10 * s, 5 * s, 9 * s), 1 * s, 1 * s);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 200, 90));
    p.drawEllipse(QPointF(26.5 * s, 12.5 * s), 1 * s, 1 * s);
    return pm;
}

QPixmap LinkPixmap(QColor colour, int size)
{
    QPixmap pm = ProgramPixmap(size);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, size / 16.0));
    p.setBrush(colour);
    p.drawEllipse(QRectF(size * 0.5, size * 0.5, size * 0.46, size * 0.46));
    return pm;
}

QIcon Multi(const std::function<QPixmap(int)>& make)
{
    QIcon icon;
    for (int s : {16, 22, 32, 48}) icon.addPixmap(make(s));
    return icon;
}

QString ButtonText(int id)
{
    switch (id) {
    case ID_SERIAL_PORT: return "COM";
    case ID_NETWORK_PLAN: return "NET";
    case ID_537E_NODES_ON_318: return "537";
    case ID_CONNECTION_VIEW: return "ON";
    case ID_318_NODE_ID: return "318";
    case ID_RCU_NODE_SETTINGS: return "RCU";
    case ID_RDB_SETTINGS: return "546";
    case ID_643E_649E_PARAMETERS: return "6xx";
    case ID_DIAL: return "DIAL";
    case ID_HANG_UP: return "HUP";
    case ID_PAUSE_RCU_SCAN: return "||";
    case ID_EDIT_IO_POINTS: return "I/O";
    case ID_LOGIN_AGAIN: return "ID";
    case ID_APP_ABOUT: return "?";
    case ID_SYNC_CLOCKS: return "RTC";
    case ID_LT300: return "LT";
    default: return "";
    }
}

QColor ButtonColour(int id)
{
    switch (id) {
    case ID_DIAL:
    case ID_HANG_UP: return QColor(60, 140, 80);
    case ID_LOGIN_AGAIN:
    case ID_APP_ABOUT: return QColor(120, 90, 160);
    case ID_SYNC_CLOCKS:
    case ID_LT300: return QColor(170, 110, 40);
    default: return QColor(50, 100, 160);
    }
}

} // namespace

QIcon AppIcon(int id)
{
    switch (id) {
    case IDI_LINK_OK: return Multi([](int s) { return LinkPixmap(QColor(40, 180, 70), s); });
    case IDI_LINK_SENDING: return Multi([](int s) { return LinkPixmap(QColor(240, 190, 40), s); });
    case IDI_LINK_SENDING_TCP: return Multi([](int s) { return LinkPixmap(QColor(40, 150, 230), s); });
    case IDI_LINK_WAITING: return Multi([](int s) { return LinkPixmap(QColor(150, 150, 150), s); });
    case IDI_LINK_ERROR: return Multi([](int s) { return LinkPixmap(QColor(220, 40, 40), s); });
    default: return Multi([](int s) { return ProgramPixmap(s); });
    }
}

QIcon ToolbarIcon(int commandId)
{
    QPixmap pm(30, 31);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(ButtonColour(commandId));
    p.drawRoundedRect(QRectF(2, 3, 26, 25), 4, 4);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPixelSize(10);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRectF(2, 3, 26, 25), Qt::AlignCenter, ButtonText(commandId));
    return QIcon(pm);
}
