#pragma once
// The tray icon of the main frame: the icon in the notification area with its menu and
// default item, the link icons, and the popups. This is the frame's side of it; the popups
// here are the notification area's own balloon messages until the stacked popups are built.
// User-interface thread.

#include <QIcon>
#include <QObject>
#include <QString>

class QAction;
class QMenu;
class QSystemTrayIcon;
class QWidget;

class CTrayIcon : public QObject {
    Q_OBJECT
public:
    explicit CTrayIcon(QObject* parent = nullptr);
    ~CTrayIcon() override;

    // Creates the icon with its tool tip, picture, menu and default item (run by a double
    // click). True when created; a desktop without a notification area still counts, the
    // icon then simply does not show.
    bool Create(const QString& tip, const QIcon& icon, QMenu* menu, QAction* defaultItem);
    // Changes the picture to icon resource `id`.
    void SetIcon(int id);
    void ShowPopup(const QString& title, const QString& text);
    // Removes the icon.
    void Remove();
    // The resource id shown now (128 until the engine first changes it).
    int IconId() const { return iconId_; }
    // Popups shown so far, and the last one's title and text.
    int PopupsShown() const { return popups_; }
    const QString& LastPopupTitle() const { return lastTitle_; }
    const QString& LastPopupText() const { return lastText_; }

private:
    QSystemTrayIcon* tray_ = nullptr;
    QAction* defaultItem_ = nullptr;
    int iconId_ = 128;
    int popups_ = 0;
    QString lastTitle_;
    QString lastText_;
};
