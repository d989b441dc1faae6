#pragma once
// The server's pictures: the program icon 128, the tray link icons 1049 to 1053, and the
// toolbar buttons of toolbar 128, drawn at run time (the installation ships no image files).
// User-interface thread.

#include <QIcon>

// Icon resource 128 or 1049..1053; the program icon for any other id.
QIcon AppIcon(int id);
// The picture of a toolbar button (30 x 31).
QIcon ToolbarIcon(int commandId);
