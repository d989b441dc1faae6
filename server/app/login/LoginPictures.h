#pragma once
// The pictures of the tray, the popups and the login dialog, drawn here with QPainter (our
// own; no picture files): the program icon 128, the link icons IDI_LINK_OK to
// IDI_LINK_ERROR (1049..1053), the login dialog's icon 1032, its OK and Cancel button icons
// 1057 and 1058, and the popup's close button 1374. User-interface thread.

#include <QIcon>
#include <QPixmap>

inline constexpr int IDR_PROGRAM_ICON = 128;
inline constexpr int IDI_LOGIN_DIALOG = 1032;
inline constexpr int IDI_LOGIN_OK = 1057;
inline constexpr int IDI_LOGIN_CANCEL = 1058;
inline constexpr int IDI_POPUP_CLOSE = 1374;

// The picture `id` at `size` x `size` pixels; a transparent picture for an unknown id.
QPixmap DrawPicture(int id, int size);
// The picture at the sizes a tray and a dialog ask for (16, 22, 24, 32, 48); drawn at its
// first use, the same icon after that.
QIcon PictureIcon(int id);
// True for the ids above and the five link icons.
bool HasPicture(int id);
