#include "server/app/frame/CMainFrame.h"

#include "platform/NamedSemaphore.h"
#include "server/app/frame/AppIcons.h"
#include "server/app/AppProfile.h"
#include "server/app/login/CXTTrayIconEx.h"
#include "server/app/frame/CVelmorDoc.h"
#include "server/app/frame/CVelmorView.h"
#include "server/app/frame/WindowMessageEvent.h"
#include "server/app/frame/WindowRect.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusTipEvent>
#include <QScreen>
#include <QSocketNotifier>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QWindow>
#include <QWindowStateChangeEvent>

CMainFrame::CMainFrame(CVelmorDoc& doc, Deps deps)
    : doc_(doc), d_(std::move(deps)), session_(*d_.login, *this, *this)
{
    if (!d_.files) d_.files = &realFiles_;
    setObjectName("CMainFrame");
    // The caption is the first part of the document string, without the document's name.
    setWindowTitle(Text(std::to_string(IDS_APP_TITLE)));
    setWindowIcon(AppIcon(IDR_MAINFRAME));
    // The window is not closed from its caption: the program ends through its exit command.
    setWindowFlag(Qt::WindowCloseButtonHint, false);
}

CMainFrame::~CMainFrame()
{
    OnDestroy();
}

QString CMainFrame::Text(const std::string& key) const
{
    return QString::fromStdString(d_.strings->Get(key));
}

bool CMainFrame::OnCreate()
{
    view_ = new CVelmorView(doc_, this);
    setCentralWidget(view_);
    BuildStatusBar();
    BuildMenus();
    BuildToolbar();
    if (!BuildTray()) return false;

    // Accelerators of the document: new, open, save, print.
    for (const auto& [key, id] : {std::pair{QKeySequence::New, ID_FILE_NEW}, std::pair{QKeySequence::Open, ID_FILE_OPEN},
                                  std::pair{QKeySequence::Save, ID_FILE_SAVE}, std::pair{QKeySequence::Print, ID_FILE_PRINT}}) {
        auto* a = new QAction(this);
        a->setShortcut(key);
        a->setObjectName(QString("accel_%1").arg(id));
        connect(a, &QAction::triggered, this, [this, id = id] { OnCommand(id); });
        addAction(a);
    }

    updateTimer_ = new QTimer(this);
    connect(updateTimer_, &QTimer::timeout, this, [this] {
        UpdateCommandStates();
        ShowLinkIcon();
    });
    updateTimer_->start(COMMAND_UPDATE_INTERVAL_MS);
    UpdateCommandStates();
    // What the window system does with the window shows in its exposure too.
    create();
    if (QWindow* w = windowHandle()) w->installEventFilter(this);

    if (d_.registerWindow) {
        registration_ = platform::WindowRegistration::Register(windowTitle().toStdString());
        if (registration_) {
            registrationNotifier_ = new QSocketNotifier(registration_->Fd(), QSocketNotifier::Read, this);
            connect(registrationNotifier_, &QSocketNotifier::activated, this, [this] {
                while (auto m = registration_->Receive()) OnWindowMessage(m->message, m->wParam, m->lParam);
            });
        }
    }
    d_.engine->SetMainFrame(this, this);
    return true;
}

void CMainFrame::BuildStatusBar()
{
    auto* bar = statusBar();
    bar->setObjectName("StatusBar");
    bar->showMessage(Text(std::to_string(IDS_IDLE_MESSAGE)));
    for (int id : {IDS_INDICATOR_CAPS, IDS_INDICATOR_NUM, IDS_INDICATOR_OVR}) {
        auto* pane = new QLabel(Text(std::to_string(id)), bar);
        pane->setObjectName(QString("indicator_%1").arg(id));
        pane->setEnabled(false);   // shown greyed while the key is off
        bar->addPermanentWidget(pane);
    }
}

QAction* CMainFrame::MakeAction(int id)
{
    if (auto it = actions_.find(id); it != actions_.end()) return it->second;
    const CommandInfo* info = FindCommand(id);
    auto* a = new QAction(this);
    a->setObjectName(info ? QString::fromLatin1(info->name.data(), static_cast<int>(info->name.size()))
                          : QString::number(id));
    const QString prompt = Text(std::to_string(id));
    const int nl = static_cast<int>(prompt.indexOf('\n'));
    a->setStatusTip(nl < 0 ? prompt : prompt.left(nl));
    if (nl >= 0) a->setToolTip(prompt.mid(nl + 1));
    if (id == ID_VIEW_TOOLBAR || id == ID_VIEW_STATUS_BAR) {
        a->setCheckable(true);
        a->setChecked(true);
    }
    connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
    actions_[id] = a;
    return a;
}

void CMainFrame::BuildMenus()
{
    auto* bar = menuBar();
    bar->setObjectName("MenuBar");
    for (const auto& layout : MainMenuLayout()) {
        auto* menu = bar->addMenu(Text("menu.128.popup." + std::to_string(layout.popup)));
        menu->setObjectName(QString("popup%1").arg(layout.popup));
        for (int id : layout.items) {
            if (id == 0) {
                menu->addSeparator();
                continue;
            }
            QAction* a = MakeAction(id);
            // The menu's own text; the action keeps one text, the last menu's.
            a->setText(Text("menu.128." + std::to_string(id)));
            menu->addAction(a);
        }
        connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandStates);
    }
}

void CMainFrame::BuildToolbar()
{
    toolbar_ = addToolBar("Standard");
    toolbar_->setObjectName("Standard");
    toolbar_->setIconSize(QSize(30, 31));
    for (int id : ToolbarLayout()) {
        if (id == 0) {
            toolbar_->addSeparator();
            continue;
        }
        QAction* a = MakeAction(id);
        a->setIcon(ToolbarIcon(id));
        toolbar_->addAction(a);
    }
}

bool CMainFrame::BuildTray()
{
    trayMenu_ = new QMenu(this);
    trayMenu_->setObjectName("TrayMenu");
    for (int id : TrayMenuLayout()) {
        if (id == 0) {
            trayMenu_->addSeparator();
            continue;
        }
        // The tray menu has texts of its own, so its items are actions of their own that run
        // the same commands.
        auto* a = new QAction(Text("menu.130." + std::to_string(id)), trayMenu_);
        a->setObjectName(QString("tray_%1").arg(id));
        a->setData(id);
        connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
        trayMenu_->addAction(a);
    }
    connect(trayMenu_, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandStates);
    tray_ = new CXTTrayIconEx({}, this);
    QAction* restore = nullptr;
    for (QAction* a : trayMenu_->actions())
        if (a->data().toInt() == ID_TRAY_RESTORE) restore = a;
    return tray_->Create(windowTitle(), trayMenu_, restore);
}

QAction* CMainFrame::Action(int id) const
{
    const auto it = actions_.find(id);
    return it == actions_.end() ? nullptr : it->second;
}

EnableContext CMainFrame::CurrentContext() const
{
    EnableContext c;
    c.level = d_.login->CurrentLevel();
    c.access = d_.access ? d_.access() : DefaultAccessLevels();
    c.form = d_.engine->NetworkFormCopy();
    c.linkMode = d_.engine->LinkMode();
    c.modemClosed = d_.engine->ModemStateText().rfind("Close", 0) == 0;
    c.modemConnected = d_.engine->ModemConnected();
    c.loggedIn = d_.login->LoggedIn();
    c.operatorLoggedIn = session_.OperatorLoggedIn();
    return c;
}

void CMainFrame::UpdateCommandStates()
{
    if (destroyed_) return;
    const EnableContext c = CurrentContext();
    for (auto& [id, a] : actions_) a->setEnabled(CommandEnabled(id, c));
    if (trayMenu_)
        for (QAction* a : trayMenu_->actions())
            if (!a->isSeparator()) a->setEnabled(CommandEnabled(a->data().toInt(), c));
    if (auto* a = Action(ID_VIEW_TOOLBAR)) a->setChecked(toolbar_ && toolbar_->isVisible());
    if (auto* a = Action(ID_VIEW_STATUS_BAR)) a->setChecked(statusBar()->isVisible());
}

void CMainFrame::ApplySavedPlacement()
{
    const std::string text = d_.profile->GetString(SEC_WINDOW_POS, KEY_RECT);
    if (text.empty()) return;
    if (const auto r = ParseWindowRect(text)) setGeometry(r->left, r->top, r->Width(), r->Height());
}

void CMainFrame::SavePlacement()
{
    const QRect normal = normal_.isValid() ? normal_ : geometry();
    const WindowRect r{normal.left(), normal.top(), normal.left() + normal.width(), normal.top() + normal.height()};
    d_.profile->WriteString(SEC_WINDOW_POS, KEY_RECT, FormatWindowRect(r));
    // Minimised as the screen shows it: without a window manager a window minimised after a
    // cancelled login is still there.
    const bool offScreen = minimised_ && !(windowHandle() && windowHandle()->isExposed());
    d_.profile->WriteInt(SEC_WINDOW_POS, KEY_ICON, offScreen ? 1 : 0);
    d_.profile->WriteInt(SEC_WINDOW_POS, KEY_MAX, (windowState() & Qt::WindowMaximized) ? 1 : 0);
}

void CMainFrame::OnDestroy()
{
    if (destroyed_) return;
    destroyed_ = true;
    if (updateTimer_) updateTimer_->stop();
    // First out of the engine's and the channels' reach; this waits for a call in progress.
    d_.engine->SetMainFrame(nullptr, nullptr);
    SavePlacement();
    if (tray_) tray_->RemoveIcon();
    registrationNotifier_ = nullptr;
    registration_.reset();
}

void CMainFrame::SetLinkIcon(int iconId)
{
    linkIcon_.Keep(iconId);
}

void CMainFrame::ShowLinkIcon()
{
    if (destroyed_ || !tray_) return;
    if (const int id = linkIcon_.TakeToShow()) tray_->SetLinkIcon(id);
}

void CMainFrame::SetPopupText(const std::string& title, const std::string& text)
{
    // Queued with its own texts; the tray is made in OnCreate, before the engine knows the frame.
    if (tray_) tray_->SetPopupText(title, text);
}

void CMainFrame::PostShowPopup()
{
    Post(UM_SHOW_POPUP, SHOW_POPUP_WPARAM, 0);
}

void CMainFrame::Post(unsigned message, std::uint32_t wParam, std::int32_t lParam)
{
    QCoreApplication::postEvent(this, new WindowMessageEvent(message, wParam, lParam));
}

namespace {

constexpr Qt::WindowStates NOT_NORMAL = Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen;

} // namespace

bool CMainFrame::event(QEvent* e)
{
    switch (e->type()) {
    case QEvent::Move:
    case QEvent::Resize:
        if (!(windowState() & NOT_NORMAL)) normal_ = geometry();
        break;
    case QEvent::StatusTip:
        // A menu or a button that lets go of the pane gives it back to the idle text.
        if (static_cast<QStatusTipEvent*>(e)->tip().isEmpty()) {
            statusBar()->showMessage(Text(std::to_string(IDS_IDLE_MESSAGE)));
            return true;
        }
        break;
    default:
        if (e->type() == WindowMessageEvent::EventType()) {
            const auto* m = static_cast<WindowMessageEvent*>(e);
            OnWindowMessage(m->message, m->wParam, m->lParam);
            return true;
        }
        break;
    }
    return QMainWindow::event(e);
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::Expose && watched == windowHandle() && !trayOp_ && !destroyed_) QueueStateChange(std::nullopt);
    return QMainWindow::eventFilter(watched, e);
}

void CMainFrame::OnWindowMessage(std::uint32_t message, std::uint32_t, std::int32_t)
{
    if (destroyed_) return;
    switch (message) {
    case UM_TAPI_NOTIFY:
        // The call broke: hang up, then what the dial command does, so the operator sees it.
        d_.engine->HangUp();
        OnCommand(ID_DIAL);
        break;
    case UM_DIALUP_DONE: OnDialupDone(); break;
    case UM_SHOW_POPUP: OnShowPopup(); break;
    case platform::WM_PELOX_ACTIVATE: ActivateFromOutside(); break;
    default: break;
    }
}

void CMainFrame::OnShowPopup()
{
    if (tray_) tray_->ShowQueuedPopups();
}

void CMainFrame::ActivateFromOutside()
{
    // A second start: restored when minimised (which asks for a login), then to the front; a
    // window hidden without being minimised stays hidden. In the tray it is minimised as the
    // tray behaviour saw it, whatever state a window manager reported of the hidden window.
    if ((windowState() & Qt::WindowMinimized) || minimised_) {
        setWindowState(windowState() & ~Qt::WindowMinimized);
        show();
    }
    if (isVisible()) {
        raise();
        activateWindow();
    }
}

void CMainFrame::changeEvent(QEvent* e)
{
    QMainWindow::changeEvent(e);
    if (e->type() != QEvent::WindowStateChange) return;
    // Leaving the normal state keeps its rectangle; the window system's reports of earlier
    // states are not to be trusted for it.
    if (!e->spontaneous() && !(static_cast<QWindowStateChangeEvent*>(e)->oldState() & NOT_NORMAL)) normal_ = geometry();
    if (trayOp_ || destroyed_) return;
    // The program's own changes count as they are; the window system's by what they show.
    QueueStateChange(e->spontaneous() ? std::nullopt : std::optional<bool>(windowState() & Qt::WindowMinimized));
}

void CMainFrame::QueueStateChange(std::optional<bool> minimised)
{
    stateChanges_.push_back(minimised);
    // After the change has settled: the login dialog must not run inside it.
    if (stateChangesQueued_) return;
    stateChangesQueued_ = true;
    QMetaObject::invokeMethod(this, [this] { RunStateChanges(); }, Qt::QueuedConnection);
}

void CMainFrame::RunStateChanges()
{
    stateChangesQueued_ = false;
    // Changes that come while the login dialog is up wait for the one being handled.
    if (runningStateChanges_) return;
    runningStateChanges_ = true;
    auto shown = [this] {
        return std::pair<bool, bool>(windowState() & Qt::WindowMinimized, windowHandle() && windowHandle()->isExposed());
    };
    while (!stateChanges_.empty() && !destroyed_) {
        const std::optional<bool> change = stateChanges_.front();
        stateChanges_.pop_front();
        bool minimised = false;
        if (change) {
            minimised = *change;
        } else {
            // A window the program hid (in the tray) is off the screen whatever the window
            // system says of it: a window manager may map it normal before the hiding reaches
            // it, and report it so. Only the program's own showing brings it back.
            if (!isVisible()) continue;
            // Minimised is what is off the screen: a window system without a window manager
            // shows a minimised window all the same.
            const auto now = shown();
            if (now == seen_) continue;
            seen_ = now;
            minimised = now.first && !now.second;
        }
        if (minimised == minimised_) continue;
        minimised_ = minimised;
        if (minimised)
            session_.OnMinimised();
        else
            session_.OnRestored();
        seen_ = shown();
    }
    runningStateChanges_ = false;
    UpdateCommandStates();
}

void CMainFrame::closeEvent(QCloseEvent* e)
{
    if (allowClose_)
        e->accept();
    else
        e->ignore();
}

void CMainFrame::MinimiseToTray()
{
    trayOp_ = true;
    if (!(windowState() & Qt::WindowMinimized)) setWindowState(windowState() | Qt::WindowMinimized);
    // Without a tray to come back from, the minimised window on the task bar is the way back.
    if (tray_ && tray_->TrayAvailable())
        hide();
    else
        showMinimized();
    trayOp_ = false;
    minimised_ = true;
}

void CMainFrame::RestoreFromTray()
{
    trayOp_ = true;
    if (windowState() & Qt::WindowMinimized) setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
    trayOp_ = false;
    minimised_ = false;
}

bool CMainFrame::Acquire(std::chrono::milliseconds wait)
{
    heldLock_ = nullptr;
    platform::NamedSemaphore* sem = d_.engine->MessageSemaphore();
    if (!sem || !sem->Wait(wait)) return false;
    heldLock_ = sem;
    return true;
}

void CMainFrame::Release()
{
    if (heldLock_) heldLock_->Release();
    heldLock_ = nullptr;
}
