#include "server/app/login/PopupPlacement.h"

#include <algorithm>

PopupRect PopupRectAt(PopupPoint p, PopupSize s)
{
    return {p.x - s.width, p.y - s.height, p.x, p.y};
}

bool PopupRectsOverlap(const PopupRect& a, const PopupRect& b)
{
    return std::max(a.left, b.left) < std::min(a.right, b.right) && std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

PopupPoint PlacePopup(std::optional<PopupPoint> kept, PopupPoint corner, PopupSize size,
                      std::span<const OpenPopup> open)
{
    const PopupPoint start = kept.value_or(corner);
    PopupRect r = PopupRectAt(start, size);
    // Every move puts the bottom edge on the top edge of a popup it overlapped, which lies
    // strictly above it: the bottom only falls, so there are at most open.size() moves.
    for (bool moved = true; moved;) {
        moved = false;
        for (const OpenPopup& p : open) {
            const PopupRect other = PopupRectAt(p.position, p.size);
            if (!PopupRectsOverlap(r, other)) continue;
            r = {start.x - size.width, other.top - size.height, start.x, other.top};
            moved = true;
        }
    }
    return {start.x, r.bottom};
}
