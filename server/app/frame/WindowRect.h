#pragma once
// Window Pos/Rect: the main window's normal rectangle as "%04d %04d %04d %04d" (left, top,
// right, bottom). Read back by its numbers, so any coordinate the window can have (negative
// ones on a screen left of the first, wider ones) comes back as it was stored.

#include <optional>
#include <string>
#include <string_view>

struct WindowRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool operator==(const WindowRect&) const = default;
};

// The four numbers separated by blanks; nullopt when the text does not hold exactly four
// decimal numbers (an optional '-'), a number is out of range, or the rectangle is empty or
// inverted.
std::optional<WindowRect> ParseWindowRect(std::string_view text);
// "%04d %04d %04d %04d".
std::string FormatWindowRect(const WindowRect& r);
