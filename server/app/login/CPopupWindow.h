#pragma once
// One tray popup, 329 x 74 pixels, frameless and above other windows, never taking the focus.
// Three items: the title (46,16)-(270,41), bold, a link; the text (46,29)-(270,54) in
// red 0, green 61, blue 178, left-aligned with word wrap; the close button (308,14)-(324,30),
// picture 1374. It fades in (250 ms) to 200/255 opacity, stays 3000 ms, fades out and closes
// by itself. The operator may drag it anywhere. Its position is the screen point of its
// bottom-right corner (PopupPlacement.h). User-interface thread.

#include "server/app/login/PopupPlacement.h"

#include <QPoint>
#include <QString>
#include <QWidget>

#include <chrono>

class QPropertyAnimation;
class QTimer;

inline constexpr int POPUP_WIDTH = 329;
inline constexpr int POPUP_HEIGHT = 74;
inline constexpr int POPUP_ITEM_TITLE = -2;
inline constexpr int POPUP_ITEM_CLOSE = -1;
inline constexpr int POPUP_ITEM_TEXT = 0;   // has no identifier of its own; a click does nothing
inline constexpr double POPUP_OPACITY = 200.0 / 255.0;

struct PopupTimings {
    std::chrono::milliseconds animation{250};
    std::chrono::milliseconds shown{3000};
};

inline constexpr QRect POPUP_TITLE_RECT{QPoint(46, 16), QPoint(269, 40)};
inline constexpr QRect POPUP_TEXT_RECT{QPoint(46, 29), QPoint(269, 53)};
inline constexpr QRect POPUP_CLOSE_RECT{QPoint(308, 14), QPoint(323, 29)};

class CPopupWindow : public QWidget {
    Q_OBJECT
public:
    CPopupWindow(const QString& title, const QString& text, PopupTimings timings, QWidget* parent = nullptr);
    ~CPopupWindow() override;

    const QString& Title() const { return title_; }
    const QString& Text() const { return text_; }
    PopupPoint Position() const;
    void SetPosition(PopupPoint p);
    // Fades in, stays, fades out; Closed follows.
    void Start();
    // Fades out now (the close button, a title click); Closed follows.
    void FadeOut();
    // The item under a point inside the popup: POPUP_ITEM_TITLE, POPUP_ITEM_CLOSE,
    // POPUP_ITEM_TEXT, or 1 for none.
    static int ItemAt(QPoint inside);

signals:
    // A click (press and release without a drag) on the title or the close button.
    void ItemClicked(int item);
    // The operator dropped it at a new place.
    void Moved(CPopupWindow* popup);
    // It has faded out and is hidden; the owner deletes it (later: this is inside its signal).
    void Closed(CPopupWindow* popup);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void Fade(double to, bool thenClose);

    QString title_;
    QString text_;
    PopupTimings timings_;
    QTimer* stay_ = nullptr;
    QPropertyAnimation* fade_ = nullptr;
    bool closing_ = false;
    bool pressed_ = false;
    bool dragging_ = false;
    QPoint pressGlobal_;
    QPoint pressTopLeft_;
};
