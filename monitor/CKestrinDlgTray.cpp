// CKestrinDlg: the tray icon, its menu and animation, hiding into the tray, and the saved
// window placement.

#include "monitor/CKestrinDlg.h"
#include "monitor/KestrinIcons.h"
#include "monitor/KestrinTexts.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWindowStateChangeEvent>

#include <algorithm>

namespace {

constexpr std::chrono::milliseconds TRAY_FRAME_TIME{500};
// A stored placement larger than this is not a window of ours.
constexpr int PLACEMENT_MAX_EXTENT = 32768;

} // namespace

void CKestrinDlg::CreateTray()
{
    // Drawn once: the animation shows a frame every 500 ms for as long as the program runs.
    trayIdleIcon_ = KestrinIcon(IDI_MONITOR);
    for (int i = 0; i < TRAY_FRAMES; ++i) trayFrames_[static_cast<std::size_t>(i)] = KestrinIcon(IDI_ANIMATE1 + i);
    tray_ = new QSystemTrayIcon(trayIdleIcon_, this);
    tray_->setToolTip(QString::fromLatin1(TXT_TRAY_TIP));
    trayMenu_ = new QMenu(QStringLiteral("RClickTrayIcon"), this);
    trayMenu_->setObjectName("menuTray");
    QAction* minMax = trayMenu_->addAction(QStringLiteral("&Min/Max Window"));
    minMax->setObjectName("actionMinMax");
    trayMenu_->addSeparator();
    QAction* exit = trayMenu_->addAction(QStringLiteral("E&xit"));
    exit->setObjectName("actionExit");
    connect(minMax, &QAction::triggered, this, &CKestrinDlg::OnTrayMinMax);
    connect(exit, &QAction::triggered, this, &QDialog::reject);
    tray_->setContextMenu(trayMenu_);
    // The default command of the icon.
    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason why) {
        if (why == QSystemTrayIcon::DoubleClick || why == QSystemTrayIcon::Trigger) OnTrayMinMax();
    });
    tray_->show();

    animation_ = new QTimer(this);
    animation_->setInterval(TRAY_FRAME_TIME);
    connect(animation_, &QTimer::timeout, this, [this] {
        animationFrame_ = (animationFrame_ + 1) % TRAY_FRAMES;
        tray_->setIcon(trayFrames_[static_cast<std::size_t>(animationFrame_)]);
    });
}

bool CKestrinDlg::IsAnimating() const
{
    return animation_ && animation_->isActive();
}

void CKestrinDlg::StartAnimation()
{
    if (!tray_) return;
    animationFrame_ = 0;
    recordsHeldBack_ = false;
    recordsDropped_ = 0;
    tray_->setIcon(trayFrames_[0]);
    animation_->start();
}

void CKestrinDlg::StopAnimation()
{
    if (!tray_) return;
    animation_->stop();
    tray_->setIcon(trayIdleIcon_);
    tray_->setToolTip(QString::fromLatin1(TXT_TRAY_TIP));
}

void CKestrinDlg::OnRecordsHeldBack(bool heldBack)
{
    recordsHeldBack_ = heldBack;
    ShowQrvTrayTip();
}

void CKestrinDlg::OnRecordsDropped(std::uint64_t droppedSoFar)
{
    recordsDropped_ = droppedSoFar;
    ShowQrvTrayTip();
}

void CKestrinDlg::ShowQrvTrayTip()
{
    if (!tray_) return;
    // A loss stays told for the rest of the run.
    if (recordsDropped_)
        tray_->setToolTip(QString::asprintf(TXT_TRAY_RECORDS_LOST, static_cast<unsigned long long>(recordsDropped_)));
    else
        tray_->setToolTip(QString::fromLatin1(recordsHeldBack_ ? TXT_TRAY_HELD_BACK : TXT_TRAY_TIP));
}

void CKestrinDlg::UpdateCursorBlink()
{
    // A line edit's cursor repaints the dialog at every blink, twice a second: none while the
    // dialog is put away.
    static const int flashTime = QApplication::cursorFlashTime();
    QApplication::setCursorFlashTime(hiddenInTray_ || isMinimized() ? 0 : flashTime);
}

void CKestrinDlg::HideToTray()
{
    // Without a tray to come back from, the window is only minimised.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        showMinimized();
        UpdateCursorBlink();
        return;
    }
    hiddenInTray_ = true;
    hide();
    UpdateCursorBlink();
}

void CKestrinDlg::OnTrayMinMax()
{
    if (hiddenInTray_ || isMinimized()) {
        hiddenInTray_ = false;
        showNormal();
        UpdateCursorBlink();
        raise();
        activateWindow();
    } else {
        HideToTray();
    }
}

void CKestrinDlg::changeEvent(QEvent* e)
{
    QDialog::changeEvent(e);
    if (e->type() == QEvent::WindowStateChange) UpdateCursorBlink();
    if (e->type() == QEvent::WindowStateChange && isMinimized() && !hiddenInTray_ &&
        QSystemTrayIcon::isSystemTrayAvailable()) {
        // Hidden once the state change is through.
        QTimer::singleShot(0, this, [this] {
            if (isMinimized()) HideToTray();
        });
    }
}

void CKestrinDlg::LoadPlacement()
{
    const std::optional<WindowPlacement> p = profile_.Placement();
    if (!p) return;
    const int w = p->right - p->left, h = p->bottom - p->top;
    if (w <= 0 || h <= 0 || w > PLACEMENT_MAX_EXTENT || h > PLACEMENT_MAX_EXTENT) return;
    setGeometry(p->left, p->top, std::max(w, minimumWidth()), std::max(h, minimumHeight()));
    if (p->showCmd == WindowPlacement::SHOW_MAXIMIZED) setWindowState(windowState() | Qt::WindowMaximized);
}

void CKestrinDlg::SavePlacement()
{
    WindowPlacement p;
    QRect r = normalGeometry();
    if (!r.isValid()) r = geometry();
    p.showCmd = isMaximized() ? WindowPlacement::SHOW_MAXIMIZED : WindowPlacement::SHOW_NORMAL;
    p.left = r.left();
    p.top = r.top();
    p.right = r.left() + r.width();
    p.bottom = r.top() + r.height();
    profile_.WritePlacement(p);
}
