// tools_screenshots: pictures of the reader editor (1366) before and after a read, its timed
// outputs (1367) and its standby message (1372) with a Chinese line, and a template download
// to an FP1 reader mid-way and at its end, against the simulated readers. Run under a display with the CJK font: scripts/tools-screenshots.sh does it under
// Xvfb.
//
//   tools_screenshots <folder>

#include "server/app/ShellMessages.h"
#include "server/tools/fingerprint/CDlgReadyMsg.h"
#include "server/tools/fingerprint/CEdit624AlarmDialog.h"
#include "server/tools/fingerprint/CDlgEdit624Dialog.h"
#include "server/tools/fingerprint/CDlgReadyMsgDialog.h"
#include "server/dialogs/ToolWindow.h"
#include "tests/support/RecordingDialogHost.h"
#include "sim/SimFpReader.h"
#include "tests/support/SimNodesLink.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QComboBox>
#include <QPushButton>

#include <QLabel>
#include <QLineEdit>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>

namespace {

bool Save(QWidget& w, const QString& path)
{
    w.adjustSize();
    QCoreApplication::processEvents();
    const bool ok = w.grab().save(path, "PNG");
    std::printf("%s %s\n", ok ? "wrote" : "failed", qPrintable(path));
    return ok;
}

template <class Pred>
bool Until(Pred pred)
{
    QElapsedTimer t;
    t.start();
    while (!pred() && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return pred();
}

// Holds the fourth piece written after the first FP1 commit until released.
class HoldingLink final : public RequestLink {
public:
    explicit HoldingLink(RequestLink& inner) : inner_(inner) {}
    int Transact(std::size_t len, std::span<std::uint8_t, REQUEST_BUFFER_SIZE> request,
                 std::span<std::uint8_t, REQUEST_BUFFER_SIZE> reply) override
    {
        if (armed && request[2] == 0x53) {
            if (request[3] == 0x88) ++commits_;
            else if (commits_ == 1 && ++pieces_ == 4) {
                std::unique_lock lock(mutex_);
                holding = true;
                cv_.wait(lock, [&] { return released_; });
            }
        }
        return inner_.Transact(len, request, reply);
    }
    void Release()
    {
        {
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        cv_.notify_all();
    }
    std::atomic<bool> armed{false}, holding{false};

private:
    RequestLink& inner_;
    std::mutex mutex_;
    std::condition_variable cv_;
    bool released_ = false;
    int commits_ = 0, pieces_ = 0;
};

// A download to the FP1 reader at node 3: mid-way (index 4 = user 2, finger 1) and completed.
bool TemplateShots(const AppStrings& strings, const QString& dir)
{
    auto fp1 = std::make_shared<SimFpReader>(3, 117, 8);
    fp1->WithTemplates([](SimTemplateModule& t) {
        for (int slot : {1, 4}) {
            std::vector<std::uint8_t> tmpl(1432);
            for (std::size_t i = 0; i < tmpl.size(); ++i) tmpl[i] = static_cast<std::uint8_t>(slot + i);
            t.SetSlot(slot, tmpl);
        }
    });
    toolstest::SimNodesLink sims;
    sims.Attach(fp1);
    HoldingLink link(sims);
    RecordingDialogHost host;
    auto share = std::make_unique<ShareBlock>();
    share->networkForm = 1;
    share->nodeType[3] = 8;
    share->pollNode[3] = 1;
    const auto file = (std::filesystem::temp_directory_path() / "pelox-shot.FP1").string();
    bool ok = true;

    CDlgEdit624 logic(link, host, *share, "/nonexistent");
    ToolWindow<CDlgEdit624Dialog> dlg(logic, strings);
    dlg.show();
    dlg.findChild<QComboBox*>("id1114")->setCurrentIndex(3);
    dlg.findChild<QPushButton*>("id3")->click();
    ok &= Until([&] { return !dlg.Busy(); });
    dlg.findChild<QLineEdit*>("id1433")->setText("0");
    dlg.findChild<QLineEdit*>("id1434")->setText("2");
    host.nextFileNames.push_back(file);
    dlg.findChild<QPushButton*>("id1300")->click();   // the reader's templates into the file
    ok &= Until([&] { return !dlg.Busy(); });
    host.nextFileNames.push_back(file);
    link.armed = true;
    dlg.findChild<QPushButton*>("id1299")->click();
    ok &= Until([&] { return link.holding.load(); });
    ok &= Until([&] { return dlg.findChild<QLabel*>("id1432")->text() == "Index :003:0002.1...."; });
    ok &= Save(dlg, dir + "templates-downloading.png");
    link.Release();
    ok &= Until([&] { return !dlg.Busy(); });
    ok &= Save(dlg, dir + "templates-completed.png");
    std::filesystem::remove(file);
    return ok && host.messages.empty();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]) + "/";
    AppStrings strings;
    auto reader = std::make_shared<SimFpReader>(5, 117);
    SimFpReader::State s = reader->Snapshot();
    s.days[1][0] = 0x02;   // Monday slot 1 at 12:30 for 5 s
    s.days[1][1] = 0xEE;
    s.days[1][24] = 5;
    s.standby = std::string("WELCOME         ") + "\xAA\xF9\xB8\x54\xA8\x74\xB2\xCE\x20\x20\x20\x20\x20\x20\x20\x20";
    reader->Set(s);
    toolstest::SimNodesLink link;
    link.Attach(reader);
    RecordingDialogHost host;
    auto share = std::make_unique<ShareBlock>();
    share->networkForm = 1;
    bool ok = true;

    CDlgEdit624 logic(link, host, *share, "/nonexistent");
    ToolWindow<CDlgEdit624Dialog> dlg(logic, strings);
    dlg.show();
    ok &= Save(dlg, dir + "reader-editor-start.png");
    dlg.findChild<QComboBox*>("id1114")->setCurrentIndex(5);
    dlg.findChild<QPushButton*>("id3")->click();
    ok &= Until([&] { return !dlg.Busy(); });
    ok &= Save(dlg, dir + "reader-editor-read.png");

    CEdit624Alarm alarm(link, host, *share);
    alarm.SetNode(5);
    ToolWindow<CEdit624AlarmDialog> alarmDlg(alarm, strings);
    alarmDlg.show();
    ok &= Until([&] { return !alarmDlg.Busy(); });
    alarm.Controls().SetValue(IDC_ALARM_DAY, 1);
    alarm.OnDayChosen();
    alarmDlg.PushControls();
    ok &= Save(alarmDlg, dir + "timed-outputs.png");

    CDlgReadyMsg ready(link, host);
    ready.SetLines(s.standby.substr(0, 16), s.standby.substr(16));
    ToolWindow<CDlgReadyMsgDialog> readyDlg(ready, strings);
    readyDlg.show();
    ok &= Save(readyDlg, dir + "standby-message.png");
    ok &= TemplateShots(strings, dir);
    return ok && host.messages.empty() ? 0 : 1;
}
