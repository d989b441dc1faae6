/*
 * Draws the icons with vector shapes and caches them as QIcons. DrawPicture scales the painter so
 * that the helpers can work in grid units whatever the pixel size, then picks the helper by id;
 * ids it does not list go on to DrawLink. The helpers share one painter and leave their pen and
 * brush set, so the order of calls within a picture matters.
 */
#include "server/app/login/LoginPictures.h"

#include "server/road/LinkIndicator.h"

#include <QPainter>
#include <QPainterPath>

#include <map>

namespace {

// Every picture is drawn on a 32 x 32 grid and scaled.
constexpr qreal GRID = 32.0;

void Disc(QPainter& p, const QColor& fill)
{
    // The outline is centred on the edge, so the disc reaches from 1.75 to 30.25 and stays inside
    // the grid.
    p.setPen(QPen(fill.darker(150), 1.5));
    p.setBrush(fill);
    p.drawEllipse(QRectF(2.5, 2.5, 27, 27));
}

void Check(QPainter& p, const QColor& c, qreal width)
{
    p.setPen(QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // drawPath would otherwise fill the open tick with the brush that Disc left behind.
    p.setBrush(Qt::NoBrush);
    QPainterPath path;
    path.moveTo(9, 16.5);
    path.lineTo(14, 21.5);
    path.lineTo(23.5, 10.5);
    p.drawPath(path);
}

void Cross(QPainter& p, const QColor& c, qreal width, qreal inset)
{
    p.setPen(QPen(c, width, Qt::SolidLine, Qt::RoundCap));
    // The inset is the distance from the grid's edge: 8 gives strokes between 8 and 24, 10.5 a
    // smaller cross between 10.5 and 21.5 that fits on the disc.
    p.drawLine(QPointF(inset, inset), QPointF(GRID - inset, GRID - inset));
    p.drawLine(QPointF(GRID - inset, inset), QPointF(inset, GRID - inset));
}

// An arrow pointing right, for a frame going out.
void Arrow(QPainter& p, const QColor& c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    QPolygonF arrow;
    arrow << QPointF(8, 13) << QPointF(16, 13) << QPointF(16, 8) << QPointF(25, 16) << QPointF(16, 24)
          << QPointF(16, 19) << QPointF(8, 19);
    p.drawPolygon(arrow);
}

void DrawProgram(QPainter& p)
{
    // A door in its frame, with the knob.
    p.setPen(QPen(QColor(20, 50, 110), 1.5));
    p.setBrush(QColor(40, 90, 170));
    p.drawRoundedRect(QRectF(3.5, 2.5, 25, 27), 4, 4);
    p.setBrush(QColor(235, 240, 250));
    p.drawRect(QRectF(9.5, 6.5, 13, 21));
    // The knob has no outline; the frame and the door share the dark blue pen set at the top.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(230, 170, 30));
    p.drawEllipse(QRectF(17.5, 16, 3, 3));
}

void DrawLink(QPainter& p, int id)
{
    switch (id) {
    case IDI_LINK_OK:
        Disc(p, QColor(40, 160, 60));
        Check(p, Qt::white, 3.5);
        break;
    case IDI_LINK_SENDING:
        Disc(p, QColor(235, 160, 20));
        Arrow(p, Qt::white);
        break;
    case IDI_LINK_SENDING_TCP:
        Disc(p, QColor(30, 110, 200));
        Arrow(p, Qt::white);
        // Two network nodes under the arrow.
        p.setBrush(QColor(200, 230, 255));
        // Arrow left the pen off, so the nodes have no outline. The pen is set afterwards for the
        // line, which runs from the left node's right edge (7 + 5 = 12) to the right node's left
        // edge (20) at mid-height, 24.5.
        p.drawEllipse(QRectF(7, 22, 5, 5));
        p.drawEllipse(QRectF(20, 22, 5, 5));
        p.setPen(QPen(QColor(200, 230, 255), 1.5));
        p.drawLine(QPointF(12, 24.5), QPointF(20, 24.5));
        break;
    case IDI_LINK_WAITING: {
        Disc(p, QColor(240, 200, 40));
        // An hourglass.
        p.setPen(QPen(QColor(90, 60, 0), 1.5));
        p.setBrush(QColor(255, 250, 220));
        QPolygonF glass;
        // The outline passes (16,16) twice, which makes two triangles meeting at the waist.
        glass << QPointF(10, 8) << QPointF(22, 8) << QPointF(16, 16) << QPointF(22, 24) << QPointF(10, 24)
              << QPointF(16, 16);
        p.drawPolygon(glass);
        break;
    }
    case IDI_LINK_ERROR:
        Disc(p, QColor(200, 30, 30));
        Cross(p, Qt::white, 3.5, 10.5);
        break;
    default:
        break;
    }
}

void DrawKey(QPainter& p)
{
    p.setPen(QPen(QColor(120, 80, 0), 1.5));
    p.setBrush(QColor(240, 190, 40));
    p.drawEllipse(QRectF(3, 5, 13, 13));
    p.setBrush(QColor(255, 255, 255));
    // Both circles are centred on (9.5,11.5). The hole is painted white, not cut out, so it does
    // not show the background.
    p.drawEllipse(QRectF(7, 9, 5, 5));
    QPolygonF shaft;
    shaft << QPointF(14, 14) << QPointF(28, 26) << QPointF(26, 28.5) << QPointF(24, 26.5) << QPointF(22, 28)
          << QPointF(20, 25.5) << QPointF(12, 18);
    p.setBrush(QColor(240, 190, 40));
    p.drawPolygon(shaft);
}

} // namespace

bool HasPicture(int id)
{
    // The range test relies on the link ids being consecutive, 1049 to 1053. The tray skips an id
    // that fails here, so a new picture needs an entry both here and in the drawing code.
    return id == IDR_PROGRAM_ICON || (id >= IDI_LINK_OK && id <= IDI_LINK_ERROR) || id == IDI_LOGIN_DIALOG ||
           id == IDI_LOGIN_OK || id == IDI_LOGIN_CANCEL || id == IDI_POPUP_CLOSE;
}

QPixmap DrawPicture(int id, int size)
{
    QPixmap pm(size, size);
    // A new pixmap's content is undefined; the fill also gives an unknown id its transparent
    // picture.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // At size 16 the factor is 0.5, so a pen 1.5 wide comes out 0.75 pixels wide.
    p.scale(size / GRID, size / GRID);
    switch (id) {
    case IDR_PROGRAM_ICON:
        DrawProgram(p);
        break;
    case IDI_LOGIN_DIALOG:
        DrawKey(p);
        break;
    case IDI_LOGIN_OK:
        Check(p, QColor(30, 140, 50), 4.5);
        break;
    case IDI_LOGIN_CANCEL:
        Cross(p, QColor(190, 30, 30), 4.5, 8);
        break;
    case IDI_POPUP_CLOSE:
        Cross(p, QColor(70, 80, 100), 3.5, 8);
        break;
    default:
        DrawLink(p, id);
        break;
    }
    return pm;
}

QIcon PictureIcon(int id)
{
    // Each picture is drawn once: the link icons switch several times a poll. Kept for the
    // program's whole run, so never destroyed after the application object.
    static auto* drawn = new std::map<int, QIcon>;
    // An id without a picture is cached as well, as a transparent icon. The map has no lock of its
    // own, so calls must stay on one thread.
    if (const auto it = drawn->find(id); it != drawn->end()) return it->second;
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48})
        icon.addPixmap(DrawPicture(id, size));
    drawn->emplace(id, icon);
    return icon;
}
