#pragma once
// KeepOnScreen: for a window that has grown while shown (the parameter sheet after its first
// read): when the window with its frame no longer lies within its screen's free area, centres it
// on its parent window (on the screen without one), kept within that area. A window that still
// fits stays where it is. User-interface thread.

class QWidget;

void KeepOnScreen(QWidget& window);
