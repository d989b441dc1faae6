#pragma once
// CMainFrame: the one main window of 537Server. Its menu bar, toolbar and tray menu are built
// from the command table; the update timer enables each command by its rule (the operation
// rights against AccessLevels, the network form, the link mode and the modem call); every
// command arrives here. It keeps the window's placement in Window Pos, carries the tray
// behaviour (minimising logs out and hides in the tray, restoring asks for a login), answers
// the window messages UM_TAPI_NOTIFY, UM_DIALUP_DONE and UM_SHOW_POPUP, and is reachable by
// title through the window directory (a second start brings it up).
//
// The link thread reaches it only as a LinkIndicator and a PopupSink, and both return at once:
// the link icon is kept (KeptLinkIcon) for the update timer to show, the popups are queued
// onto the user-interface thread. The frame hands itself to the engine when it is created and
// withdraws before it goes; the withdrawal waits for a call in progress, so none reaches a
// frame being destroyed.
//
// User-interface thread, except SetLinkIcon, SetPopupText, PostShowPopup and Post.

#include "platform/Profile.h"
#include "platform/WindowDirectory.h"
#include "server/app/AccessLevels.h"
#include "server/app/AppEngine.h"
#include "server/app/CommandTable.h"
#include "server/app/DialogCommands.h"
#include "server/app/LoginService.h"
#include "server/app/FilePicker.h"
#include "server/app/ShellMessages.h"
#include "server/app/strings/StringTable.h"
#include "server/app/TraySession.h"
#include "server/road/KeptLinkIcon.h"
#include "server/road/LinkIndicator.h"
#include "server/road/PopupSink.h"
#include "server/dialup/TapiNotifySink.h"

#include <QMainWindow>
#include <QPointer>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

class CLogin;
class CXTTrayIconEx;
class CVelmorDoc;
class CVelmorView;
class QLabel;
class QSocketNotifier;
class QTimer;

// How often the toolbar's enable states and the tray's link icon are brought up to date.
inline constexpr int COMMAND_UPDATE_INTERVAL_MS = 250;

class CMainFrame final : public QMainWindow,
                         public LinkIndicator,
                         public PopupSink,
                         public TapiNotifySink,
                         private TrayWindow,
                         private MessageLock {
    Q_OBJECT
public:
    struct Deps {
        const AppStrings* strings = nullptr;
        AppEngine* engine = nullptr;
        LoginService* login = nullptr;
        std::function<AccessLevels()> access;   // the application's AccessLevels now
        platform::Profile* profile = nullptr;
        ShellMessages* messages = nullptr;
        FilePicker* files = nullptr;             // none: the real file and print dialogs
        std::function<void()> showAbout;         // ID_APP_ABOUT
        std::function<void()> exitProgram;       // ID_APP_EXIT: ends the message loop
        bool registerWindow = true;              // enter the window directory
        DialogCommandHandler dialogCommand;      // CommandAction::Dialog; none: the notice
        CLogin* accounts = nullptr;              // the account editor's (theLogin)
        std::function<void(const AccessLevels&)> setAccess;   // the rights dialog's OK
        DialupWindowOpener openDialup;           // ID_DIAL; none: the notice
    };

    CMainFrame(CVelmorDoc& doc, Deps deps);
    ~CMainFrame() override;

    // The frame's creation: bars, menus, tray icon, the engine's pointer. False when a step
    // failed (the start-up then stops).
    bool OnCreate();
    // Saves the placement, withdraws from the engine and removes the tray icon; also run by
    // the destructor when not done before.
    void OnDestroy();

    // Runs command `id` as its menu item or button would (when enabled).
    void OnCommand(int id);
    // Brings every command's enabled state up to date.
    void UpdateCommandStates();
    // What the rules look at now.
    EnableContext CurrentContext() const;
    QAction* Action(int id) const;
    CVelmorView* View() const { return view_; }
    CXTTrayIconEx* Tray() const { return tray_; }
    TraySession& Session() { return session_; }
    // Allows the window to close (the orderly end).
    void AllowClose() { allowClose_ = true; }

    // LinkIndicator (link thread): kept for the next tick of the update timer.
    void SetLinkIcon(int iconId) override;
    // PopupSink (link thread): the texts under the frame's lock; the show queued.
    void SetPopupText(const std::string& title, const std::string& text) override;
    void PostShowPopup() override;
    // TapiNotifySink (any thread): queued as a window message.
    void Post(unsigned message, std::uint32_t wParam, std::int32_t lParam) override;

    // The placement as Window Pos/Rect reads it; applied before the first showing.
    void ApplySavedPlacement();
    // Hands the window's state changes made so far to the tray behaviour now, in order (the
    // start-up's own showing, so that a first start's login comes before the link opens).
    // They are otherwise handled from the event loop, never inside the change itself.
    void RunStateChanges();

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void changeEvent(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    // TrayWindow.
    void MinimiseToTray() override;
    void RestoreFromTray() override;
    // MessageLock over the engine's "McuMsgServer".
    bool Acquire(std::chrono::milliseconds wait) override;
    void Release() override;

    void BuildMenus();
    void BuildToolbar();
    void BuildStatusBar();
    bool BuildTray();
    // Shows the link icon the roads keep, when there is one to show (the update timer's pace).
    void ShowLinkIcon();
    QAction* MakeAction(int id);
    QString Text(const std::string& key) const;
    void OnWindowMessage(std::uint32_t message, std::uint32_t wParam, std::int32_t lParam);
    void OnShowPopup();
    void OnChannelListCommand(int id);
    // What a dialog command above the shell gets (the ChannelList for the commands that read it).
    DialogCommandContext CommandContext(std::vector<std::uint8_t> channelList);
    void NotAvailable();
    // ID_DIAL: the dial-up window made, or the open one raised; UM_DIALUP_DONE: it goes.
    void OnDial();
    void OnDialupDone();
    void ActivateFromOutside();
    void QueueStateChange(std::optional<bool> minimised);
    void SavePlacement();

    CVelmorDoc& doc_;
    QtFilePicker realFiles_;
    Deps d_;
    CVelmorView* view_ = nullptr;
    CXTTrayIconEx* tray_ = nullptr;
    QMenu* trayMenu_ = nullptr;
    QToolBar* toolbar_ = nullptr;
    std::map<int, QAction*> actions_;
    QTimer* updateTimer_ = nullptr;
    TraySession session_;
    bool destroyed_ = false;
    bool allowClose_ = false;
    bool trayOp_ = false;               // a tray operation changes the state: not a session event
    // The state changes not yet handed to the tray behaviour, in order: the program's own
    // (minimised or not), or a report of the window system (nullopt), which counts only when
    // it changes what is on the screen: some never minimise a window, some report states
    // that were never asked for.
    std::deque<std::optional<bool>> stateChanges_;
    bool stateChangesQueued_ = false;
    bool runningStateChanges_ = false;
    bool minimised_ = false;            // as the tray behaviour last saw the window
    std::pair<bool, bool> seen_{false, false};   // (minimised, exposed) the window system last showed
    QRect normal_;                      // the last rectangle of the window neither minimised nor maximised
    platform::NamedSemaphore* heldLock_ = nullptr;
    QPointer<QWidget> dialup_;          // the modeless dial-up window while it exists

    KeptLinkIcon linkIcon_;

    std::unique_ptr<platform::WindowRegistration> registration_;
    QSocketNotifier* registrationNotifier_ = nullptr;
};
