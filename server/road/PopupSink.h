#pragma once
// Tray popups as the link engine asks for them: it stores the popup's title and text in the
// main frame, then posts UM_SHOW_POPUP (wParam 2, lParam 0) to the application's main window,
// whose handler shows the stored texts. The main frame implements PopupSink.

#include <string>

inline constexpr unsigned UM_SHOW_POPUP = 0x4C9;   // the platform's first user message + 201
inline constexpr unsigned SHOW_POPUP_WPARAM = 2;

class PopupSink {
public:
    virtual ~PopupSink() = default;
    // Stores the texts of the next popup (ASCII). Called on the link thread: must not block on
    // the user-interface thread; the texts pass between the threads under the frame's lock.
    virtual void SetPopupText(const std::string& title, const std::string& text) = 0;
    // Posts UM_SHOW_POPUP with SHOW_POPUP_WPARAM and 0 to the main window; never blocks.
    virtual void PostShowPopup() = 0;
};
