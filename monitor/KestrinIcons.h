#pragma once
// Kestrin's icons, drawn at run time: the dialog icon, the Start and Stop icons of the monitor
// button (the Start icon is also the tray icon) and the four frames of the tray animation.
// Window thread.

#include <QIcon>

enum KestrinIconId {
    IDR_MAINFRAME = 128,   // the dialog and About box icon
    IDI_STOP = 131,        // "Stop Moni"
    IDI_MONITOR = 134,     // "Start Moni" and the tray icon
    IDI_ANIMATE1 = 135,    // the tray animation while monitoring, 135..138
    IDI_ANIMATE4 = 138,
};
inline constexpr int TRAY_FRAMES = IDI_ANIMATE4 - IDI_ANIMATE1 + 1;

QIcon KestrinIcon(int id);
