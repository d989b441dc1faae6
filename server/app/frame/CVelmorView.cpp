/*
 * Paints the document's picture over the whole widget and repaints when the document emits
 * changed; OnDraw takes its target from the caller, so a printer page works too.
 */
#include "server/app/frame/CVelmorView.h"

#include "server/app/frame/CVelmorDoc.h"

#include <QPainter>

CVelmorView::CVelmorView(CVelmorDoc& doc, QWidget* parent) : QWidget(parent), doc_(doc)
{
    setObjectName("CVelmorView");
    setAutoFillBackground(true);
    // The overload without arguments only schedules a repaint.
    connect(&doc_, &CVelmorDoc::changed, this, qOverload<>(&QWidget::update));
}

void CVelmorView::OnDraw(QPainter& painter, const QRect& target) const
{
    if (!doc_.HasPicture()) return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, doc_.Image());
}

void CVelmorView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    OnDraw(p, rect());
}
