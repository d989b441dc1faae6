// CKestrinDlg: the commands, the exchange between controls and members, and the log box.

#include "monitor/CAboutDlg.h"
#include "monitor/CKestrinDlg.h"
#include "monitor/HexEntry.h"
#include "monitor/KestrinIcons.h"
#include "monitor/KestrinTexts.h"
#include "monitor/MonitorSettings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>

void CKestrinDlg::ShowMessage(const std::string& text)
{
    options_.messages->Show(this, QString::fromStdString(text));
}

bool CKestrinDlg::UpdateData()
{
    // The radio group: a radio stands for one port index, and no radio means "as it was", so
    // the exchange never loses the selection (the TCP/IP road included).
    const int index = PortIndexOfRadio(radioGroup_->checkedId());
    if (index >= 0 && index != connection_->PortIndex()) connection_->SelectPort(index);
    std::uint32_t address = 0;
    if (ParseAddress(editAddress_->text().toStdString(), address)) connection_->SetAddress(address);

    std::uint32_t did = 0;
    switch (ParseDid(editDid_->text().toStdString(), did)) {
    case DidCheck::Ok:
        did_ = did;
        return true;
    case DidCheck::NotANumber:
        ShowMessage(TXT_DID_NOT_NUMBER);
        break;
    case DidCheck::OutOfRange:
        ShowMessage(TXT_DID_RANGE);
        break;
    }
    editDid_->setFocus();
    editDid_->selectAll();
    return false;
}

void CKestrinDlg::ShowMembers()
{
    const int radio = RadioOfPortIndex(connection_->PortIndex());
    if (radio >= 0) {
        radios_[static_cast<std::size_t>(radio)]->setChecked(true);
    } else if (QAbstractButton* checked = radioGroup_->checkedButton()) {
        radioGroup_->setExclusive(false);
        checked->setChecked(false);
        radioGroup_->setExclusive(true);
    }
    editDid_->setText(QString::number(did_));
}

void CKestrinDlg::EnablePortRadios(bool monitoring)
{
    for (int i = 0; i < COM_RADIO_COUNT; ++i)
        radios_[static_cast<std::size_t>(i)]->setEnabled(!monitoring && connection_->IsPortAvailable(i));
}

void CKestrinDlg::SetMonitorControls(bool monitoring)
{
    buttonStartStop_->setText(QString::fromLatin1(monitoring ? TXT_STOP_MONI : TXT_START_MONI));
    buttonStartStop_->setIcon(KestrinIcon(monitoring ? IDI_STOP : IDI_MONITOR));
    for (QPushButton* b : {buttonErase_, buttonClear_, buttonDel_, buttonGet_, buttonSend_}) b->setEnabled(!monitoring);
    buttonExit_->setEnabled(true);
    // While the monitor thread holds the port, no radio may close it under the thread.
    EnablePortRadios(monitoring);
}

namespace {
// How long a monitored batch may wait before the log box shows it.
constexpr std::chrono::milliseconds LOG_REFRESH_INTERVAL{250};

QString WithoutLineEnd(const std::string& line)
{
    QString s = QString::fromLatin1(line);
    if (s.endsWith(QStringLiteral("\r\n"))) s.chop(2);
    return s;
}
} // namespace

void CKestrinDlg::RefreshLog()
{
    // The box shows the kept lines, one block each, and keeps no more blocks than the log keeps
    // lines; so appending the lines it lacks gives what replacing its whole text would, without
    // laying out 32 long lines again for every batch.
    const std::uint64_t missing = log_.Added() - logShown_;
    const auto& lines = log_.Lines();
    if (log_.Added() < logShown_ || missing >= lines.size()) {
        QStringList all;
        for (const std::string& l : lines) all << WithoutLineEnd(l);
        editLog_->setPlainText(all.join(QLatin1Char('\n')));
    } else {
        for (std::size_t i = lines.size() - static_cast<std::size_t>(missing); i < lines.size(); ++i)
            editLog_->appendPlainText(WithoutLineEnd(lines[i]));
    }
    logShown_ = log_.Added();
    editLog_->verticalScrollBar()->setValue(editLog_->verticalScrollBar()->maximum());
}

void CKestrinDlg::Report(const SendResult& r)
{
    RefreshLog();
    if (!r.message.empty()) ShowMessage(r.message);
    if (r.beep) options_.messages->Beep();
}

void CKestrinDlg::OnSend()
{
    if (monitor_->IsRunning() || !UpdateData()) return;
    const std::string text = editEntry_->text().left(static_cast<int>(ENTRY_TEXT_MAX)).toStdString();
    Report(sender_->OnSend(did_, text));
}

void CKestrinDlg::OnGetMessage()
{
    if (monitor_->IsRunning() || !UpdateData()) return;
    Report(sender_->OnGetMessage(did_));
}

void CKestrinDlg::OnDelMessage()
{
    if (monitor_->IsRunning() || !UpdateData()) return;
    Report(sender_->OnDelMessage(did_));
}

void CKestrinDlg::OnClearMessage()
{
    if (monitor_->IsRunning() || !UpdateData()) return;
    Report(sender_->OnClearMessage(did_));
}

void CKestrinDlg::OnEraseScreen()
{
    if (monitor_->IsRunning()) return;
    log_.Erase();
    editLog_->clear();
    logShown_ = 0;
}

void CKestrinDlg::OnPortRadio(int radio)
{
    if (monitor_->IsRunning()) return;
    const int index = PortIndexOfRadio(radio);
    if (index >= 0) connection_->SelectPort(index);
}

void CKestrinDlg::OnStartStopMonitor()
{
    const bool stopping = monitor_->IsRunning() || monitor_->ThreadLeftRunning();
    UpdateData();   // a bad DID brings its message but does not hold up the start
    if (stopping) StopAnimation();
    MonitorSettings s;
    s.qrvMode = qrvMode_;
    s.peloxMode = checkPeloxMode_->isChecked();
    s.baud = BaudOfText(comboBaud_->currentText().toStdString());
    s.parity = ParityOfText(comboParity_->currentText().toStdString());
    s.dataFolder = dataFolder_;
    const MonitorStartResult r = monitor_->OnStartStopMonitor(s);
    switch (r.outcome) {
    case MonitorStart::Started:
        SetMonitorControls(true);
        StartAnimation();
        break;
    case MonitorStart::Stopped:
        SetMonitorControls(false);
        break;
    default:
        if (!r.message.empty()) ShowMessage(r.message);
        break;
    }
}

void CKestrinDlg::OnMonitorBatch(const QByteArray& bytes)
{
    log_.Add(LOG_RECEIVED, reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size()));
    // The box is brought up to date at most every LOG_REFRESH_INTERVAL: at 57,600 baud a
    // batch comes every 45 ms, and painting the box for each would cost more than the rest of
    // the monitor together.
    if (logDirty_) return;
    logDirty_ = true;
    QTimer::singleShot(LOG_REFRESH_INTERVAL, this, [this] {
        logDirty_ = false;
        RefreshLog();
    });
}

void CKestrinDlg::OnAbout()
{
    CAboutDlg about(this);
    about.exec();
}
