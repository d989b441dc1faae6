/*
 * Shows a small frameless notice that fades in, stays for a set time, fades out and reports its
 * end with Closed. Start begins the sequence, the stay_ timer leads to FadeOut, and both fades
 * share one animation of the window's opacity. The mouse can drag the window or click an item;
 * pressed_ and dragging_ decide whether a release emits Moved or ItemClicked.
 */
#include "server/app/login/CPopupWindow.h"

#include "server/app/login/LoginPictures.h"

#include <QApplication>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QTimer>

namespace {

// Office 2003 colours: a blue gradient, a darker blue edge.
const QColor BACK_TOP(227, 239, 255);
const QColor BACK_BOTTOM(171, 199, 247);
const QColor EDGE(0, 45, 150);
const QColor TEXT_COLOUR(0, 61, 178);

} // namespace

CPopupWindow::CPopupWindow(const QString& title, const QString& text, PopupTimings timings, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      title_(title), text_(text), timings_(timings)
{
    setObjectName("trayPopup");
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(POPUP_WIDTH, POPUP_HEIGHT);
    // Without tracking, Qt sends move events only while a button is held, and the hand cursor over
    // the title would not appear.
    setMouseTracking(true);
    stay_ = new QTimer(this);
    stay_->setSingleShot(true);
    connect(stay_, &QTimer::timeout, this, &CPopupWindow::FadeOut);
    fade_ = new QPropertyAnimation(this, "windowOpacity", this);
}

CPopupWindow::~CPopupWindow() = default;

PopupPoint CPopupWindow::Position() const
{
    const QRect g = geometry();
    // The position is the corner just past the bottom right pixel, the inverse of SetPosition: a
    // 200 x 100 window set to (1000, 700) has its top left at (800, 600) and reports (1000, 700)
    // again.
    return {g.x() + g.width(), g.y() + g.height()};
}

void CPopupWindow::SetPosition(PopupPoint p)
{
    move(p.x - width(), p.y - height());
}

void CPopupWindow::Start()
{
    // Made transparent before show, so the window does not flash at full opacity ahead of the
    // fade.
    setWindowOpacity(0.0);
    show();
    Fade(POPUP_OPACITY, false);
    // The timer also covers the fade-in: with 500 ms of animation and 3000 ms shown, the fade-out
    // starts after 3500 ms.
    stay_->start(timings_.animation + timings_.shown);
}

void CPopupWindow::FadeOut()
{
    // A second call during the fade-out would restart it from the current opacity and delay
    // Closed.
    if (closing_) return;
    closing_ = true;
    stay_->stop();
    Fade(0.0, true);
}

void CPopupWindow::Fade(double to, bool thenClose)
{
    fade_->stop();
    // The animation object is reused, so an earlier fade's handler must go, or it would run again
    // at the end of this one.
    disconnect(fade_, &QPropertyAnimation::finished, this, nullptr);
    fade_->setDuration(static_cast<int>(timings_.animation.count()));
    // Starting from the current opacity avoids a jump: a fade-in interrupted at 0.4 goes from 0.4
    // down to 0.
    fade_->setStartValue(windowOpacity());
    fade_->setEndValue(to);
    if (thenClose) {
        connect(fade_, &QPropertyAnimation::finished, this, [this] {
            hide();
            emit Closed(this);
        });
    }
    fade_->start();
}

int CPopupWindow::ItemAt(QPoint p)
{
    // In item order, so the title takes the band it shares with the text.
    if (POPUP_TITLE_RECT.contains(p)) return POPUP_ITEM_TITLE;
    if (POPUP_TEXT_RECT.contains(p)) return POPUP_ITEM_TEXT;
    if (POPUP_CLOSE_RECT.contains(p)) return POPUP_ITEM_CLOSE;
    return 1;
}

void CPopupWindow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QLinearGradient back(0, 0, 0, height());
    back.setColorAt(0, BACK_TOP);
    back.setColorAt(1, BACK_BOTTOM);
    p.fillRect(rect(), back);
    p.setPen(EDGE);
    // A one-pixel outline reaches one pixel beyond the rectangle's size, so it is shrunk to keep
    // the right and bottom edges visible.
    p.drawRect(rect().adjusted(0, 0, -1, -1));

    QFont bold = font();
    bold.setBold(true);
    p.setFont(bold);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(POPUP_TITLE_RECT, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, title_);

    p.setFont(font());
    p.setPen(TEXT_COLOUR);
    p.drawText(POPUP_TEXT_RECT, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text_);

    p.drawPixmap(POPUP_CLOSE_RECT.topLeft(), DrawPicture(IDI_POPUP_CLOSE, 16));
}

void CPopupWindow::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) return;
    pressed_ = true;
    dragging_ = false;
    pressGlobal_ = e->globalPosition().toPoint();
    pressTopLeft_ = pos();
}

void CPopupWindow::mouseMoveEvent(QMouseEvent* e)
{
    if (!pressed_) {
        setCursor(ItemAt(e->position().toPoint()) == POPUP_ITEM_TITLE ? Qt::PointingHandCursor : Qt::ArrowCursor);
        return;
    }
    // Measured in screen coordinates from the press, as local ones shift with the window being
    // moved.
    const QPoint delta = e->globalPosition().toPoint() - pressGlobal_;
    // Small jitter stays a click: with a drag distance of 10, a move of (4, 5) counts 9 and is
    // ignored. Once dragging, the window follows even back near the start.
    if (!dragging_ && delta.manhattanLength() < QApplication::startDragDistance()) return;
    dragging_ = true;
    move(pressTopLeft_ + delta);
}

void CPopupWindow::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || !pressed_) return;
    pressed_ = false;
    if (dragging_) {
        dragging_ = false;
        emit Moved(this);
        return;
    }
    // The item under the release counts, not the one pressed; the text and the background emit
    // nothing.
    const int item = ItemAt(e->position().toPoint());
    if (item == POPUP_ITEM_TITLE || item == POPUP_ITEM_CLOSE) emit ItemClicked(item);
}
