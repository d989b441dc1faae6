/*
 * Every layout is computed from the geometry recorded by Add, not from the current one, so
 * repeated resizes do not add up.
 */
#include "monitor/DialogAnchors.h"

#include <algorithm>

void DialogAnchors::Add(QWidget* w, unsigned anchors)
{
    entries_.push_back({w, w->geometry(), anchors});
}

void DialogAnchors::Apply(QSize now) const
{
    // From base 400x300 to 500x280, dx is 100 and dy is 0.
    const int dx = std::max(0, now.width() - base_.width());
    const int dy = std::max(0, now.height() - base_.height());
    for (const Entry& e : entries_) {
        QRect r = e.base;
        if (e.anchors & MoveRight) r.translate(dx, 0);
        if (e.anchors & MoveDown) r.translate(0, dy);
        if (e.anchors & Widen) r.setWidth(r.width() + dx);
        if (e.anchors & Grow) r.setHeight(r.height() + dy);
        e.widget->setGeometry(r);
    }
}
