/*
 * Paints the icons with QPainter instead of loading image files. KestrinIcon maps an id to one of
 * three drawing functions and calls it for 16 and 32 pixels, so the icon carries a pixmap for both
 * sizes.
 */
#include "monitor/KestrinIcons.h"

#include <QPainter>
#include <QPixmap>

namespace {

// A small terminal: a dark screen in a grey case; `dots` lit bars on the screen, one of them
// bright at `lit` (animation), or none.
QPixmap Terminal(int size, int lit)
{
    QPixmap pm(size, size);
    // A new QPixmap has undefined content; after this, whatever the shapes leave uncovered stays
    // transparent.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Shapes are laid out on a 16-unit grid: at size 32, s is 2 and the 14 by 11 case becomes 28
    // by 22 pixels.
    const qreal s = size / 16.0;
    p.setPen(QPen(QColor(60, 60, 60), s));
    p.setBrush(QColor(200, 200, 205));
    p.drawRoundedRect(QRectF(1 * s, 1.5 * s, 14 * s, 11 * s), 1.5 * s, 1.5 * s);
    p.setBrush(QColor(20, 40, 30));
    p.drawRect(QRectF(2.5 * s, 3 * s, 11 * s, 8 * s));
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 4; ++i) {
        // With lit at -1 no index matches and all four bars stay dim.
        p.setBrush(i == lit ? QColor(120, 255, 120) : QColor(40, 140, 70));
        p.drawRect(QRectF((3.5 + 2.5 * i) * s, 6.2 * s, 1.7 * s, 1.6 * s));
    }
    p.setBrush(QColor(90, 90, 90));
    p.drawRect(QRectF(5 * s, 12.5 * s, 6 * s, 2 * s));
    return pm;
}

QPixmap StopSign(int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size / 16.0;
    p.setPen(QPen(QColor(120, 0, 0), s));
    p.setBrush(QColor(215, 40, 40));
    p.drawRoundedRect(QRectF(2.5 * s, 2.5 * s, 11 * s, 11 * s), 2 * s, 2 * s);
    return pm;
}

QPixmap Falcon(int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // This drawing uses a 32-unit grid, so s is 0.5 at size 16.
    const qreal s = size / 32.0;
    p.setPen(QPen(QColor(30, 60, 110), 1.2 * s));
    p.setBrush(QColor(70, 120, 190));
    p.drawEllipse(QRectF(1 * s, 1 * s, 30 * s, 30 * s));
    // A kestrel's wings over a signal line.
    p.setBrush(QColor(245, 230, 200));
    QPolygonF wings;
    wings << QPointF(4 * s, 14 * s) << QPointF(16 * s, 19 * s) << QPointF(28 * s, 14 * s) << QPointF(16 * s, 12 * s);
    p.drawPolygon(wings);
    p.setPen(QPen(QColor(250, 250, 250), 2 * s));
    p.drawPolyline(QPolygonF() << QPointF(5 * s, 25 * s) << QPointF(11 * s, 25 * s) << QPointF(13 * s, 21 * s)
                               << QPointF(17 * s, 28 * s) << QPointF(19 * s, 25 * s) << QPointF(27 * s, 25 * s));
    return pm;
}

} // namespace

QIcon KestrinIcon(int id)
{
    QIcon icon;
    for (int size : {16, 32}) {
        switch (id) {
        case IDR_MAINFRAME:
            icon.addPixmap(Falcon(size));
            break;
        case IDI_STOP:
            icon.addPixmap(StopSign(size));
            break;
        case IDI_MONITOR:
            icon.addPixmap(Terminal(size, -1));
            break;
        default:
            // The frame ids are consecutive, so the offset is the bar to light: 137 gives 2, the
            // third bar. An unknown id adds no pixmap and the caller gets a null icon.
            if (id >= IDI_ANIMATE1 && id <= IDI_ANIMATE4) icon.addPixmap(Terminal(size, id - IDI_ANIMATE1));
            break;
        }
    }
    return icon;
}
