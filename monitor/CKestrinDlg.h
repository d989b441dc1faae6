#pragma once
// CKestrinDlg: the main dialog "Serial Port Viewer". It binds the logic (KestrinConnection,
// RequestSender, RequestLog, PortMonitor) to its controls, lays them out in dialog units with
// the resizing anchors, and keeps the tray icon with its menu and animation. Controls carry
// object names (editDid, editEntry, editLog, buttonSend, buttonGet, buttonDel, buttonClear,
// buttonStartStop, comboBaud, comboParity, checkPeloxMode, buttonErase, buttonExit, groupPort,
// radioCom1..radioCom9, radioTcpIp, editAddress, editUnused). Window thread only; the monitor
// thread reaches it through queued calls alone.

#include "monitor/CReadOnlyEdit.h"
#include "monitor/DialogAnchors.h"
#include "monitor/KestrinApi.h"
#include "monitor/KestrinConnection.h"
#include "monitor/KestrinIcons.h"
#include "monitor/KestrinMessages.h"
#include "monitor/KestrinProfile.h"
#include "monitor/PortMonitor.h"
#include "monitor/RequestLog.h"
#include "monitor/RequestSender.h"
#include "platform/Clock.h"

#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <array>
#include <memory>
#include <string>

class CMonitorRelay;
class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QRadioButton;
class QSystemTrayIcon;
class QTimer;

// Test seams of the dialog; the program passes none.
struct KestrinDlgOptions {
    SettleSleep settle;                             // empty: the real OPEN_SETTLE_TIME
    std::shared_ptr<const platform::Clock> clock;   // empty: the PC clock
    KestrinMessages* messages = nullptr;            // none: real boxes; outlives the dialog
};

class CKestrinDlg : public QDialog {
    Q_OBJECT
public:
    // `api` is complete and outlives the dialog. keptCommandLine: the text CKestrinApp kept;
    // dataFolder: from Settings/PathName.
    CKestrinDlg(const KestrinApi& api, std::string keptCommandLine, std::string dataFolder,
                KestrinDlgOptions options = {}, QWidget* parent = nullptr);
    ~CKestrinDlg() override;

    // The set-up, once, before the dialog is shown: placement, colours, tray, library objects,
    // port choice, the boxes, and in QRV mode the tray and the start of monitoring.
    void OnInitDialog();
    // The end, once: stops a running monitor, saves the placement, closes and deletes the
    // library objects and writes Files/Port. Also run by done() and the destructor.
    void OnDestroy();

    bool IsHiddenInTray() const { return hiddenInTray_; }
    bool IsQrvMode() const { return qrvMode_; }
    const RequestLog& Log() const { return log_; }
    KestrinConnection& Connection() { return *connection_; }
    PortMonitor& Monitor() { return *monitor_; }
    QSystemTrayIcon* TrayIcon() const { return tray_; }
    QMenu* TrayMenu() const { return trayMenu_; }
    bool IsAnimating() const;
    // The base unit of the dialog's layout, in pixels (x: a quarter character, y: an eighth).
    QRect DialogUnits(int x, int y, int w, int h) const;

public slots:
    void OnSend();
    void OnGetMessage();
    void OnDelMessage();
    void OnClearMessage();
    void OnStartStopMonitor();
    void OnEraseScreen();
    void OnPortRadio(int radio);
    void OnTrayMinMax();
    void OnAbout();

protected:
    void done(int r) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;   // minimised: into the tray

private:
    void ComputeBaseUnits();
    void CreateControls();
    void SetTabOrder();
    void SetAnchors();
    void CreateTray();
    void LoadPlacement();
    void SavePlacement();
    // Control values into the members: the radio into the port index, the DID box into the
    // DID. False (after the dialog framework's message) when the DID is not 1..255.
    bool UpdateData();
    // Members into the controls: the radio of the port index, the DID.
    void ShowMembers();
    void EnablePortRadios(bool monitoring);
    void SetMonitorControls(bool monitoring);
    void Report(const SendResult& r);
    void RefreshLog();
    void OnMonitorBatch(const QByteArray& bytes);
    void OnRecordsHeldBack(bool heldBack);
    void OnRecordsDropped(std::uint64_t droppedSoFar);
    // The tray tip of a running QRV monitor: records lost, held back, or neither.
    void ShowQrvTrayTip();
    void StartAnimation();
    void StopAnimation();
    void HideToTray();
    // No cursor blinks while the dialog is in the tray or minimised.
    void UpdateCursorBlink();
    void ShowMessage(const std::string& text);

    // The logic.
    const KestrinApi& api_;
    KestrinDlgOptions options_;
    QtKestrinMessages realMessages_;
    std::string keptCommandLine_;
    std::string dataFolder_;
    KestrinProfile profile_;
    std::unique_ptr<KestrinConnection> connection_;
    RequestLog log_;
    std::unique_ptr<RequestSender> sender_;
    std::shared_ptr<CMonitorRelay> relay_;
    std::unique_ptr<PortMonitor> monitor_;
    std::uint32_t did_ = 1;
    bool qrvMode_ = false;
    bool hiddenInTray_ = false;
    bool initialised_ = false;
    bool destroyed_ = false;
    bool logDirty_ = false;
    std::uint64_t logShown_ = 0;   // log lines the box shows, counted as RequestLog::Added

    // The controls.
    QLabel* labelPrefix_ = nullptr;
    QLineEdit* editDid_ = nullptr;
    QLabel* labelSuffix_ = nullptr;
    CReadOnlyEdit<QLineEdit>* editEntry_ = nullptr;
    QLabel* labelReceived_ = nullptr;
    QPushButton* buttonSend_ = nullptr;
    QPushButton* buttonGet_ = nullptr;
    QPushButton* buttonDel_ = nullptr;
    QPushButton* buttonClear_ = nullptr;
    QPushButton* buttonStartStop_ = nullptr;
    QComboBox* comboBaud_ = nullptr;
    QComboBox* comboParity_ = nullptr;
    QCheckBox* checkPeloxMode_ = nullptr;
    QPushButton* buttonErase_ = nullptr;
    QPushButton* buttonExit_ = nullptr;
    QGroupBox* groupPort_ = nullptr;
    std::array<QRadioButton*, 10> radios_{};
    QButtonGroup* radioGroup_ = nullptr;
    QLineEdit* editAddress_ = nullptr;
    QLineEdit* editUnused_ = nullptr;
    CReadOnlyEdit<QPlainTextEdit>* editLog_ = nullptr;
    QAction* aboutAction_ = nullptr;
    DialogAnchors anchors_;
    int baseX_ = 6, baseY_ = 13;   // pixels of 4 and of 8 dialog units

    // The tray.
    QSystemTrayIcon* tray_ = nullptr;
    QMenu* trayMenu_ = nullptr;
    QTimer* animation_ = nullptr;
    int animationFrame_ = 0;
    QIcon trayIdleIcon_;
    std::array<QIcon, TRAY_FRAMES> trayFrames_;
    bool recordsHeldBack_ = false;     // QRV: the queue is held back
    std::uint64_t recordsDropped_ = 0; // QRV: records dropped from a full queue in this run
};
