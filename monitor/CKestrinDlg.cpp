// CKestrinDlg: controls, layout, set-up and end.

#include "monitor/CKestrinDlg.h"

#include "monitor/CMonitorRelay.h"
#include "monitor/HexEntry.h"
#include "monitor/KestrinIcons.h"
#include "monitor/KestrinTexts.h"
#include "monitor/MonitorSettings.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QSystemTrayIcon>

#include <algorithm>

namespace {

// The dialog's size in dialog units.
constexpr int DIALOG_WIDTH_DU = 383;
constexpr int DIALOG_HEIGHT_DU = 295;

// Radio positions of COM1..COM9 and TCP/IP, in dialog units.
constexpr int RADIO_POS[10][2] = {{13, 254}, {54, 254}, {96, 254}, {137, 254}, {184, 254},
                                  {228, 254}, {13, 272}, {54, 272}, {96, 272}, {137, 272}};
// Entry i here, in RADIO_POS and in the names of CreateControls describes the same radio, and i is
// its id in radioGroup_; reorder them only together.
constexpr const char* RADIO_TEXT[10] = {"COM1", "COM2", "COM3", "COM4", "COM5",
                                        "COM6", "COM7", "COM8", "COM9", "TCP/IP"};

} // namespace

// Builds the logic first, then the controls that show it. The call that creates the library
// objects waits for OnInitDialog, which can report a failure.
CKestrinDlg::CKestrinDlg(const KestrinApi& api, std::string keptCommandLine, std::string dataFolder,
                         KestrinDlgOptions options, QWidget* parent)
    : QDialog(parent), api_(api), options_(std::move(options)), keptCommandLine_(std::move(keptCommandLine)),
      dataFolder_(std::move(dataFolder))
{
    if (!options_.clock) options_.clock = std::make_shared<platform::SystemClock>();
    if (!options_.messages) options_.messages = &realMessages_;
    connection_ = std::make_unique<KestrinConnection>(api_, options_.settle);
    sender_ = std::make_unique<RequestSender>(*connection_, log_);
    // The callbacks capture this, and the shared pointer lets the relay outlive the dialog; the
    // destructor therefore detaches it.
    relay_ = std::make_shared<CMonitorRelay>(
        this, [this](const QByteArray& b) { OnMonitorBatch(b); }, [this](bool held) { OnRecordsHeldBack(held); },
        [this](std::uint64_t dropped) { OnRecordsDropped(dropped); });
    monitor_ = std::make_unique<PortMonitor>(*connection_, relay_, options_.clock);

    setObjectName("CKestrinDlg");
    setWindowTitle(QString::fromLatin1(TXT_CAPTION));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    // The order counts: CreateControls turns dialog units into pixels with the base units,
    // SetTabOrder needs the controls, and SetAnchors takes the size set by resize as its base.
    ComputeBaseUnits();
    CreateControls();
    SetTabOrder();
    const QSize base = DialogUnits(0, 0, DIALOG_WIDTH_DU, DIALOG_HEIGHT_DU).size();
    resize(base);
    setMinimumSize(base);
    SetAnchors();
}

// Does the end here if done() has not run it, while the members it uses still exist; Detach
// follows the stop of the monitor.
CKestrinDlg::~CKestrinDlg()
{
    OnDestroy();
    relay_->Detach();
}

void CKestrinDlg::ComputeBaseUnits()
{
    // The system's base units: the average width of the letters and the height of the font;
    // wide enough that every fixed text fits the width its control was given (a font wider
    // than the one the layout was drawn for widens the whole dialog alike).
    const QFontMetrics fm(font());
    // The width of the 52 letters over 26 is twice the average; adding 1 before halving rounds it.
    // 340 pixels give 13, then 14 / 2 = 7.
    baseX_ = (fm.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 26 + 1) / 2;
    baseY_ = fm.height();
    const struct {
        const char* text;
        int widthDu;
        int marginPx;   // a button's frame, a check box's or radio's indicator
    } fixed[] = {{"7E + LEN + DID(Dec)", 70, 0}, {"+ ( CTL + Data ...  ) + XOR + SUM", 129, 0}, {"Received", 36, 0},
                 {"Clear Message", 62, 12},      {"Erase Screen", 62, 12},  {"Pelox Mode", 53, 24},
                 {"TCP/IP", 37, 24}};
    for (const auto& f : fixed) {
        const int need = fm.horizontalAdvance(QString::fromLatin1(f.text)) + f.marginPx;
        // The smallest base unit, rounded up, at which widthDu units hold the text: 60 pixels in
        // 36 units need (240 + 35) / 36 = 7, which gives 36 * 7 / 4 = 63 pixels, where 6 would
        // give only 54.
        baseX_ = std::max(baseX_, (4 * need + f.widthDu - 1) / f.widthDu);
    }
}

// Multiplies before dividing, so only the result is cut to whole pixels: x 314 at base 6 becomes
// 1884 / 4 = 471, while dividing first would give 78 * 6 = 468.
QRect CKestrinDlg::DialogUnits(int x, int y, int w, int h) const
{
    return QRect(x * baseX_ / 4, y * baseY_ / 8, w * baseX_ / 4, h * baseY_ / 8);
}

void CKestrinDlg::CreateControls()
{
    auto place = [this](QWidget* w, const char* name, int x, int y, int cx, int cy) {
        w->setObjectName(name);
        w->setGeometry(DialogUnits(x, y, cx, cy));
    };
    auto button = [&](const char* text, const char* name, int y, int cy = 21) {
        auto* b = new QPushButton(QString::fromLatin1(text), this);
        // A focused auto-default button would take the Enter key from Send.
        b->setAutoDefault(false);
        place(b, name, 314, y, 62, cy);
        return b;
    };

    // The group box first, so that the radios lie over it.
    groupPort_ = new QGroupBox(QStringLiteral("Communication Port"), this);
    place(groupPort_, "groupPort", 7, 241, 300, 48);

    labelPrefix_ = new QLabel(QStringLiteral("7E + LEN + DID(Dec)"), this);
    place(labelPrefix_, "labelPrefix", 7, 10, 70, 11);
    editDid_ = new QLineEdit(this);
    place(editDid_, "editDid", 81, 7, 25, 14);
    labelSuffix_ = new QLabel(QStringLiteral("+ ( CTL + Data ...  ) + XOR + SUM"), this);
    place(labelSuffix_, "labelSuffix", 110, 10, 129, 8);
    labelSuffix_->setMinimumHeight(labelSuffix_->sizeHint().height());
    editEntry_ = new CReadOnlyEdit<QLineEdit>(this);
    place(editEntry_, "editEntry", 7, 23, 297, 15);
    editEntry_->setMaxLength(static_cast<int>(ENTRY_TEXT_MAX));
    // An upper-case box: typed letters become capitals where they stand.
    connect(editEntry_, &QLineEdit::textEdited, this, [this](const QString& t) {
        // setText moves the cursor to the end, so its place is kept and put back. textEdited
        // reports only the user's edits, so this setText does not call the slot again.
        const int at = editEntry_->cursorPosition();
        editEntry_->setText(t.toUpper());
        editEntry_->setCursorPosition(at);
    });
    labelReceived_ = new QLabel(QStringLiteral("Received"), this);
    place(labelReceived_, "labelReceived", 7, 42, 36, 11);

    buttonSend_ = button("&Send", "buttonSend", 19);
    buttonSend_->setDefault(true);   // also the Enter key
    buttonGet_ = button("&Get Message", "buttonGet", 52);
    buttonDel_ = button("&Del Message", "buttonDel", 75);
    buttonClear_ = button("&Clear Message", "buttonClear", 98);
    buttonStartStop_ = button(TXT_START_MONI, "buttonStartStop", 173);
    buttonStartStop_->setIcon(KestrinIcon(IDI_MONITOR));
    buttonStartStop_->setIconSize(QSize(16, 16));

    // The lists in their order (not sorted), so that an entry's text is its value.
    comboBaud_ = new QComboBox(this);
    comboBaud_->setEditable(true);
    for (int baud : MONITOR_BAUD_RATES) comboBaud_->addItem(QString::number(baud));
    place(comboBaud_, "comboBaud", 314, 196, 62, 13);
    comboParity_ = new QComboBox(this);
    comboParity_->setEditable(true);
    for (const char* name : MONITOR_PARITY_NAMES) comboParity_->addItem(QString::fromLatin1(name));
    place(comboParity_, "comboParity", 314, 210, 62, 13);
    for (QComboBox* c : {comboBaud_, comboParity_}) c->resize(c->width(), c->sizeHint().height());
    checkPeloxMode_ = new QCheckBox(QStringLiteral("Pelox Mode"), this);
    place(checkPeloxMode_, "checkPeloxMode", 314, 225, 53, 10);
    checkPeloxMode_->resize(checkPeloxMode_->sizeHint().expandedTo(checkPeloxMode_->size()));
    buttonErase_ = button("&Erase Screen", "buttonErase", 245);
    buttonExit_ = button("&Exit", "buttonExit", 267, 22);

    radioGroup_ = new QButtonGroup(this);
    static const char* names[10] = {"radioCom1", "radioCom2", "radioCom3", "radioCom4", "radioCom5",
                                    "radioCom6", "radioCom7", "radioCom8", "radioCom9", "radioTcpIp"};
    for (int i = 0; i < 10; ++i) {
        radios_[i] = new QRadioButton(QString::fromLatin1(RADIO_TEXT[i]), this);
        place(radios_[i], names[i], RADIO_POS[i][0], RADIO_POS[i][1], 37, 9);
        radios_[i]->resize(radios_[i]->sizeHint().expandedTo(radios_[i]->size()));
        radioGroup_->addButton(radios_[i], i);
    }
    radios_[TCPIP_RADIO]->setEnabled(false);   // nothing enables it
    editAddress_ = new QLineEdit(this);
    place(editAddress_, "editAddress", 182, 271, 92, 12);
    // Though the user cannot edit it, the text is used: OnInitDialog fills it and UpdateData hands
    // it to the connection when it parses.
    editAddress_->setEnabled(false);
    editUnused_ = new QLineEdit(this);
    place(editUnused_, "editUnused", 276, 270, 27, 14);
    editUnused_->setEnabled(false);

    editLog_ = new CReadOnlyEdit<QPlainTextEdit>(this);
    place(editLog_, "editLog", 7, 54, 300, 179);
    editLog_->setReadOnly(true);
    // RefreshLog appends only what is new where it can and relies on the box dropping its oldest
    // lines, so this limit must match the number of lines the log keeps.
    editLog_->setMaximumBlockCount(LOG_MAX_LINES);
    editLog_->setLineWrapMode(QPlainTextEdit::NoWrap);
    editLog_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    editLog_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    connect(buttonSend_, &QPushButton::clicked, this, &CKestrinDlg::OnSend);
    connect(buttonGet_, &QPushButton::clicked, this, &CKestrinDlg::OnGetMessage);
    connect(buttonDel_, &QPushButton::clicked, this, &CKestrinDlg::OnDelMessage);
    connect(buttonClear_, &QPushButton::clicked, this, &CKestrinDlg::OnClearMessage);
    connect(buttonStartStop_, &QPushButton::clicked, this, &CKestrinDlg::OnStartStopMonitor);
    connect(buttonErase_, &QPushButton::clicked, this, &CKestrinDlg::OnEraseScreen);
    connect(buttonExit_, &QPushButton::clicked, this, &QDialog::reject);
    // idClicked comes from clicks, not from setChecked, so ShowMembers can set a radio without
    // selecting the port again.
    connect(radioGroup_, &QButtonGroup::idClicked, this, &CKestrinDlg::OnPortRadio);

    // The system menu's "About" item; a window here has no system menu of its own to extend.
    aboutAction_ = new QAction(QString::fromLatin1(TXT_ABOUT_ITEM), this);
    aboutAction_->setObjectName("actionAbout");
    connect(aboutAction_, &QAction::triggered, this, &CKestrinDlg::OnAbout);
    addAction(aboutAction_);
    setContextMenuPolicy(Qt::ActionsContextMenu);
}

void CKestrinDlg::SetTabOrder()
{
    QWidget* order[] = {editDid_,    editEntry_,      buttonSend_, buttonGet_,      buttonDel_,
                        buttonClear_, buttonStartStop_, comboBaud_, comboParity_, checkPeloxMode_,
                        buttonErase_, buttonExit_};
    // Each call puts the second widget right after the first, so the links are made from front to
    // back; buttonExit_ joins this chain to the radios.
    for (std::size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);
    QWidget* last = buttonExit_;
    for (QRadioButton* r : radios_) {
        setTabOrder(last, r);
        last = r;
    }
    setTabOrder(last, editAddress_);
    setTabOrder(editAddress_, editUnused_);
    setTabOrder(editUnused_, editLog_);
}

void CKestrinDlg::SetAnchors()
{
    using A = DialogAnchors;
    anchors_.SetBaseSize(size());
    anchors_.Add(editEntry_, A::Widen);
    // The log takes up the extra width and height; the button column moves right and the port
    // group with its radios moves down, so that they stay clear of it. Controls not added here,
    // such as the labels and the DID box, keep their place.
    anchors_.Add(editLog_, A::Widen | A::Grow);
    for (QWidget* w : std::initializer_list<QWidget*>{buttonSend_, buttonGet_, buttonClear_, buttonDel_, buttonStartStop_,
                                                      buttonErase_, buttonExit_, comboBaud_, comboParity_, checkPeloxMode_})
        anchors_.Add(w, A::MoveRight);
    anchors_.Add(groupPort_, A::MoveDown | A::Widen);
    for (QRadioButton* r : radios_) anchors_.Add(r, A::MoveDown);
    anchors_.Add(editAddress_, A::MoveDown);
    anchors_.Add(editUnused_, A::MoveDown);
}

void CKestrinDlg::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    // The placement loaded in OnInitDialog also arrives here, so a larger saved window is laid out
    // like one the user drags.
    anchors_.Apply(e->size());
}

void CKestrinDlg::OnInitDialog()
{
    // A second run would create another tray icon and call CreateObjects again. The flag also lets
    // OnDestroy save placement and port, even when CreateObjects fails below.
    if (initialised_) return;
    initialised_ = true;
    setWindowIcon(KestrinIcon(IDR_MAINFRAME));
    LoadPlacement();
    editEntry_->SetBackgroundColor(QColor(255, 250, 250));
    editEntry_->SetTextColor(Qt::black);
    editLog_->SetBackgroundColor(QColor(240, 255, 240));
    editLog_->SetTextColor(Qt::black);
    editLog_->setFont(QApplication::font("QMenu"));
    CreateTray();

    // Step 10's boxes hold their values whatever the library objects do.
    editAddress_->setText(QString::fromStdString(FormatAddress(KESTRIN_DEFAULT_ADDRESS)));
    checkPeloxMode_->setChecked(false);
    comboBaud_->setCurrentIndex(comboBaud_->findText(QString::number(MONITOR_DEFAULT_BAUD)));
    comboParity_->setCurrentIndex(MONITOR_DEFAULT_PARITY);
    editDid_->setText(QString::number(did_));
    // Here false means not monitoring, so each COM radio follows IsPortAvailable; this is asked
    // again below once the objects exist and a port is chosen.
    EnablePortRadios(false);

    const std::string failure = connection_->CreateObjects();
    if (!failure.empty()) {
        ShowMessage(failure);
        ShowMembers();
        // Without the library objects no stored port is chosen and QRV mode does not start; the
        // dialog still opens with its default values.
        return;
    }
    connection_->ChoosePort(profile_.Port());
    EnablePortRadios(false);
    ShowMembers();

    if (IsQrvCommandLine(keptCommandLine_)) {
        // Set before the start, which copies it into the monitor's settings. The window is hidden
        // first, and CKestrinApp::InitInstance then does not show it. OnStartStopMonitor is a
        // toggle and is used here to start, as nothing runs yet.
        qrvMode_ = true;
        HideToTray();
        OnStartStopMonitor();
    }
}

void CKestrinDlg::OnDestroy()
{
    if (destroyed_) return;
    destroyed_ = true;
    // Asked before the stop, which may change both answers.
    if (monitor_->IsRunning() || monitor_->ThreadLeftRunning()) StopAnimation();
    // The monitor is stopped before its connection is destroyed; Destroy is then told whether the
    // thread is still running after the stop.
    monitor_->StopMonitor();
    // A dialog that was never set up has not loaded the saved values and must not overwrite them.
    if (initialised_) SavePlacement();
    connection_->Destroy(monitor_->ThreadLeftRunning());
    if (initialised_) profile_.WritePort(connection_->PortIndex());
    if (tray_) tray_->hide();
}

// The Exit button, the tray's Exit, closing the window and the termination signals come here
// through reject. OnDestroy goes first, because QDialog::done emits finished, on which
// CKestrinApp::Run quits the event loop.
void CKestrinDlg::done(int r)
{
    OnDestroy();
    QDialog::done(r);
}
