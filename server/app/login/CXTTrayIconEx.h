#pragma once
// CXTTrayIconEx: 537Server's icon in the notification area, with its menu, the link icons
// and the stacked popups. The main frame owns one, creates it, and hands it to the engine and
// the GSM channels as their LinkIndicator and PopupSink.
//
// - Link icons: SetLinkIcon may be called on any thread; the change is applied on the
//   user-interface thread (a burst of changes shows the last one).
// - Popups: SetPopupText queues a request on any thread and PostShowPopup asks the
//   user-interface thread to show what is queued (ShowQueuedPopups, the handler of
//   UM_SHOW_POPUP); every request shows its own texts. ShowPopup places each new popup by
//   PlacePopup above the open ones, starting from where the operator last dragged one, else
//   from the work area's bottom-right corner. A click on a title opens the home page (an http
//   or https address only) and closes the popup; the close button closes it; a closed popup
//   leaves the list and is deleted; the popups still open go with the icon.
// - No tray (some desktops, offscreen): the icon is made all the same but cannot be shown;
//   TrayAvailable() tells the window's tray operations to leave a minimised window instead
//   of hiding it.
// Everything but SetLinkIcon, SetPopupText and PostShowPopup: user-interface thread.

#include "server/app/login/CPopupWindow.h"
#include "server/app/login/PopupQueue.h"
#include "server/road/LinkIndicator.h"
#include "server/road/PopupSink.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QUrl>

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QSystemTrayIcon;

struct TrayIconOptions {
    PopupTimings timings;
    // The screen area popups start from (its bottom-right corner); default: the primary
    // screen's available area.
    std::function<QRect()> workArea;
    // The address behind a popup's title; default: Settings/HomePage of 537Server's profile.
    std::function<std::string()> homePage;
    // Opens a checked address; default: the desktop's web browser.
    std::function<void(const QUrl&)> openUrl;
    // Whether a tray exists; default: QSystemTrayIcon::isSystemTrayAvailable.
    std::function<bool()> trayAvailable;
};

class CXTTrayIconEx : public QObject, public LinkIndicator, public PopupSink {
    Q_OBJECT
public:
    explicit CXTTrayIconEx(TrayIconOptions options = {}, QObject* parent = nullptr);
    ~CXTTrayIconEx() override;

    // Makes the icon: the tool tip, picture 128, the menu (right click; `defaultAction` is
    // marked in it and runs on a double click). True when it was made; the icon is shown
    // when a tray exists.
    bool Create(const QString& toolTip, QMenu* menu, QAction* defaultAction);
    // Takes the icon out of the tray.
    void RemoveIcon();
    bool TrayAvailable() const;
    QSystemTrayIcon* Icon() const { return icon_; }
    // The picture shown now (128 until the engine first changes it).
    int CurrentIcon() const { return shownIcon_; }

    // LinkIndicator: any thread.
    void SetLinkIcon(int iconId) override;
    // PopupSink: any thread.
    void SetPopupText(const std::string& title, const std::string& text) override;
    void PostShowPopup() override;

    // Shows every queued request, oldest first.
    void ShowQueuedPopups();
    // Builds, places, shows and lists one popup; it stays owned by the icon.
    CPopupWindow* ShowPopup(const QString& title, const QString& text);
    const std::vector<CPopupWindow*>& OpenPopups() const { return open_; }
    // Where the operator last dragged a popup to; none before the first drag.
    std::optional<PopupPoint> KeptPosition() const { return kept_; }
    std::size_t DroppedPopups() const { return queue_.Dropped(); }

private:
    void ApplyLinkIcon();
    void OnItemClicked(CPopupWindow* popup, int item);
    void OnClosed(CPopupWindow* popup);
    QRect WorkArea() const;

    TrayIconOptions options_;
    QSystemTrayIcon* icon_ = nullptr;
    int shownIcon_ = 0;
    std::atomic<int> pendingIcon_{0};
    std::atomic<bool> iconPosted_{false};
    PopupQueue queue_;
    std::vector<CPopupWindow*> open_;
    std::vector<QPointer<CPopupWindow>> closing_;
    std::optional<PopupPoint> kept_;
};
