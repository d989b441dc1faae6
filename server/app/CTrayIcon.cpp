/*
 * Keeps at most one tray icon and ties a double click on it to the default menu action. Create
 * clears an earlier icon through Remove, and the destructor ends the same way. The icon id and the
 * popup count and texts are recorded even while no icon exists, so they can be read without one.
 */
#include "server/app/CTrayIcon.h"

#include "server/app/AppIcons.h"

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>

namespace {

// How long a popup stays up.
constexpr int POPUP_SHOW_MS = 3000;

} // namespace

CTrayIcon::CTrayIcon(QObject* parent) : QObject(parent) {}

CTrayIcon::~CTrayIcon()
{
    Remove();
}

bool CTrayIcon::Create(const QString& tip, const QIcon& icon, QMenu* menu, QAction* defaultItem)
{
    Remove();
    tray_ = new QSystemTrayIcon(icon, this);
    tray_->setToolTip(tip);
    tray_->setContextMenu(menu);
    defaultItem_ = defaultItem;
    if (defaultItem_) {
        QFont f = defaultItem_->font();
        f.setBold(true);
        defaultItem_->setFont(f);
        if (menu) menu->setDefaultAction(defaultItem_);
    }
    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        if (r == QSystemTrayIcon::DoubleClick && defaultItem_ && defaultItem_->isEnabled()) defaultItem_->trigger();
    });
    tray_->show();
    return true;
}

void CTrayIcon::SetIcon(int id)
{
    iconId_ = id;
    if (tray_) tray_->setIcon(AppIcon(id));
}

void CTrayIcon::ShowPopup(const QString& title, const QString& text)
{
    ++popups_;
    lastTitle_ = title;
    lastText_ = text;
    if (tray_) tray_->showMessage(title, text, QSystemTrayIcon::Information, POPUP_SHOW_MS);
}

void CTrayIcon::Remove()
{
    if (!tray_) return;
    tray_->hide();
    // Deleting the icon also ends its activated connection, so a second Create does not leave two
    // handlers behind.
    delete tray_;
    tray_ = nullptr;
    defaultItem_ = nullptr;
}
