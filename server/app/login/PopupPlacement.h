#pragma once
// Where a new tray popup goes. A popup's position is the screen point of its bottom-right
// corner; it covers (x - width, y - height) to (x, y), right and bottom edges outside. A new
// popup starts at the operator's kept position (where a popup was last dragged to) or, when
// there is none, at the bottom-right corner of the work area; it then moves straight up past
// every open popup it would overlap, in passes over the open popups (oldest first) until a
// pass moves nothing. Only y changes. Pure; any thread.

#include <optional>
#include <span>

struct PopupPoint {
    int x = 0;
    int y = 0;
    bool operator==(const PopupPoint&) const = default;
};

// A rectangle, right and bottom outside.
struct PopupRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const PopupRect&) const = default;
};

struct PopupSize {
    int width = 0;
    int height = 0;
};

// An open popup as placement sees it.
struct OpenPopup {
    PopupPoint position;
    PopupSize size;
};

PopupRect PopupRectAt(PopupPoint position, PopupSize size);
// True when the two share an area (touching edges do not count).
bool PopupRectsOverlap(const PopupRect& a, const PopupRect& b);

// The position of a new popup of `size`. `kept` is the operator's kept position, if any;
// `corner` the default (the work area's bottom-right corner).
PopupPoint PlacePopup(std::optional<PopupPoint> kept, PopupPoint corner, PopupSize size,
                      std::span<const OpenPopup> open);
