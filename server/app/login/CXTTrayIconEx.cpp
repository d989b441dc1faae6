/*
 * Puts the tray icon up and runs the popups stacked beside it. Calls from other threads leave
 * their data in an atomic or in the queue and post a call to the object's own thread, where all
 * widget work happens. A popup is built, placed against those in open_, listed and started; when
 * it reports Closed it moves to closing_ until the event loop deletes it. A drag updates kept_,
 * which feeds the placement of later popups. Create must come before an icon change can show.
 */
#include "server/app/login/CXTTrayIconEx.h"

#include "server/app/login/LoginPictures.h"
#include "server/app/login/LoginSettings.h"
#include "server/app/login/WebAddress.h"

#include <QAction>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QThread>

#include <algorithm>

CXTTrayIconEx::CXTTrayIconEx(TrayIconOptions options, QObject* parent) : QObject(parent), options_(std::move(options))
{
}

CXTTrayIconEx::~CXTTrayIconEx()
{
    // The popups have no parent widget, so nothing else deletes them. Entries of closing_ that the
    // event loop has already deleted read as null here, and deleting null does nothing.
    for (CPopupWindow* p : open_) delete p;
    open_.clear();
    for (const QPointer<CPopupWindow>& p : closing_) delete p.data();
    RemoveIcon();
}

bool CXTTrayIconEx::Create(const QString& toolTip, QMenu* menu, QAction* defaultAction)
{
    if (icon_) return false;
    icon_ = new QSystemTrayIcon(PictureIcon(IDR_PROGRAM_ICON), this);
    shownIcon_ = IDR_PROGRAM_ICON;
    icon_->setToolTip(toolTip);
    if (menu) {
        if (defaultAction) menu->setDefaultAction(defaultAction);
        icon_->setContextMenu(menu);
    }
    // The lambda keeps the bare defaultAction pointer, so the action must live as long as the
    // icon.
    connect(icon_, &QSystemTrayIcon::activated, this, [defaultAction](QSystemTrayIcon::ActivationReason why) {
        if (why == QSystemTrayIcon::DoubleClick && defaultAction && defaultAction->isEnabled()) defaultAction->trigger();
    });
    if (TrayAvailable()) icon_->show();
    return true;
}

void CXTTrayIconEx::RemoveIcon()
{
    if (!icon_) return;
    icon_->hide();
    delete icon_;
    icon_ = nullptr;
}

bool CXTTrayIconEx::TrayAvailable() const
{
    return options_.trayAvailable ? options_.trayAvailable() : QSystemTrayIcon::isSystemTrayAvailable();
}

void CXTTrayIconEx::SetLinkIcon(int iconId)
{
    // The id is stored before the flag is tested, so a call already posted picks up the newest
    // one. With 1050 and then 1051 set before the event loop runs, one call is posted and it shows
    // 1051.
    pendingIcon_.store(iconId);
    if (QThread::currentThread() == thread()) {
        ApplyLinkIcon();
        return;
    }
    if (!iconPosted_.exchange(true)) QMetaObject::invokeMethod(this, [this] { ApplyLinkIcon(); }, Qt::QueuedConnection);
}

void CXTTrayIconEx::ApplyLinkIcon()
{
    // Cleared before the id is read: an id stored after the read then posts a fresh call. In the
    // other order, an id stored between the two steps could stay unshown.
    iconPosted_.store(false);
    const int id = pendingIcon_.load();
    if (!HasPicture(id) || id == shownIcon_ || !icon_) return;
    icon_->setIcon(PictureIcon(id));
    shownIcon_ = id;
}

void CXTTrayIconEx::SetPopupText(const std::string& title, const std::string& text)
{
    queue_.Push(title, text);
}

void CXTTrayIconEx::PostShowPopup()
{
    QMetaObject::invokeMethod(this, [this] { ShowQueuedPopups(); }, Qt::QueuedConnection);
}

void CXTTrayIconEx::ShowQueuedPopups()
{
    for (const PopupRequest& r : queue_.TakeAll())
        ShowPopup(QString::fromStdString(r.title), QString::fromStdString(r.text));
}

QRect CXTTrayIconEx::WorkArea() const
{
    if (options_.workArea) return options_.workArea();
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

CPopupWindow* CXTTrayIconEx::ShowPopup(const QString& title, const QString& text)
{
    auto* popup = new CPopupWindow(title, text, options_.timings);
    const QRect area = WorkArea();
    std::vector<OpenPopup> open;
    open.reserve(open_.size());
    for (const CPopupWindow* p : open_) open.push_back({p->Position(), {p->width(), p->height()}});
    // x + width is used because QRect::right() is one less: an area of 1024 x 768 at (0,0) gives
    // the corner (1024,768). The new popup is not yet in open_, so it is not placed against
    // itself.
    popup->SetPosition(PlacePopup(kept_, {area.x() + area.width(), area.y() + area.height()},
                                  {POPUP_WIDTH, POPUP_HEIGHT}, open));
    connect(popup, &CPopupWindow::ItemClicked, this, [this, popup](int item) { OnItemClicked(popup, item); });
    connect(popup, &CPopupWindow::Moved, this, [this](CPopupWindow* p) { kept_ = p->Position(); });
    connect(popup, &CPopupWindow::Closed, this, &CXTTrayIconEx::OnClosed);
    open_.push_back(popup);
    popup->Start();
    return popup;
}

void CXTTrayIconEx::OnItemClicked(CPopupWindow* popup, int item)
{
    if (item == POPUP_ITEM_TITLE) {
        const std::string address =
            options_.homePage ? options_.homePage() : ReadHomePage(platform::Profile(std::string(APP_PROFILE_PROGRAM)));
        const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
        // The address must pass both the text check and Qt's strict parsing with an http or https
        // scheme. When it fails, nothing opens but the popup still fades out.
        const bool web = IsOpenableWebAddress(address) && url.isValid() &&
                         (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
        if (web) {
            if (options_.openUrl) options_.openUrl(url);
            else QDesktopServices::openUrl(url);
        }
    }
    if (item == POPUP_ITEM_TITLE || item == POPUP_ITEM_CLOSE) popup->FadeOut();
}

void CXTTrayIconEx::OnClosed(CPopupWindow* popup)
{
    const auto it = std::find(open_.begin(), open_.end(), popup);
    // A popup no longer listed is ignored, so it is not scheduled for deletion twice.
    if (it == open_.end()) return;
    open_.erase(it);
    // Not deleted here: it is inside its own signal. Whatever the event loop has not deleted
    // yet goes with the icon.
    std::erase_if(closing_, [](const QPointer<CPopupWindow>& p) { return p.isNull(); });
    closing_.emplace_back(popup);
    popup->deleteLater();
}
