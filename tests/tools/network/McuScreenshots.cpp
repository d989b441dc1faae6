// A developer's tool for the screenshots: the two network-controller dialogs over the real
// engine on a pty to the simulated 318, as an operator sees them: dialog 1017 after its read,
// a scan-program download half-way, dialog 1021 on a point with a Chinese name, the RCU
// dialogs, the connection view expanded, and the boxes 10006, 10007 and 10009. Usage: tools_screenshots OUT_DIR (under Xvfb, the CJK font installed).

#include "platform/Cp950.h"
#include "platform/Profile.h"
#include "protocol/CommandCodes.h"
#include "protocol/NetworkForm.h"
#include "server/engine/CMcuSio.h"
#include "server/tools/network/CMcuDDCDialog.h"
#include "server/tools/network/CMCUNODEDialog.h"
#include "server/tools/connection/CNodeOnlineDialog.h"
#include "server/tools/rcu/CPauseRCUDialog.h"
#include "server/tools/rcu/CRcuNodeDialog.h"
#include "server/dialogs/QtDialogHost.h"
#include "server/dialogs/ToolWindow.h"
#include "sim/SimDoorController.h"
#include "sim/SimLine.h"
#include "sim/SimNetworkController.h"
#include "sim/SimRcuModule.h"
#include "tests/support/RecordingFilePicker.h"
#include "tests/support/RecordingMessages.h"
#include "tests/support/TestEnv.h"
#include "tests/support/QtPump.h"
#include "tests/support/SioRequestLink.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QTreeWidget>
#include <QTest>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>

namespace {

void Settle()
{
    PumpUntil([] { return false; }, std::chrono::seconds(1));
}

bool Save(QWidget& w, const QString& path)
{
    Settle();
    const bool ok = w.grab().save(path, "PNG");
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", path.toLocal8Bit().constData());
    return ok;
}

template <class W>
W* Find(QWidget& dlg, int id)
{
    return dlg.findChild<W*>(QString("id%1").arg(id));
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUT_DIR\n", argv[0]);
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    testsupport::TestEnv env;
    SimLine sim;
    auto net = std::make_shared<SimNetworkController>(9);
    net->SetChannelType(5, 3);
    sim.Attach(net);
    sim.Start();
    const auto started = StartSioOnLine(env, sim.SlavePath(), NET_FORM_318E);
    if (!started) return 1;
    CMcuSio& sio = *started;

    // Point 3: a door contact named in Chinese.
    std::array<std::uint8_t, SIM_318_POINT_SIZE> door{};
    door[0] = 0;
    door[2] = 3;
    const std::string name = platform::Utf8ToCp950("大門門磁");
    std::copy(name.begin(), name.end(), door.begin() + 10);
    door[7] = 200;
    door[9] = 17;
    door[26] = 5;
    door[27] = 10;
    door[34] = 0x11;
    net->Memory().SetPoint(3, door);

    SioLink link(sio);
    AppStrings strings;
    RecordingMessages messages;
    RecordingFilePicker files;
    QtDialogHost host(strings, messages, files, nullptr);
    platform::SystemClock clock;
    NoWait sleeper;
    const std::vector<std::uint8_t> list = {5, 3, 9, 1, 100};
    bool ok = true;
    {
        CMCUNODE logic(link, host, list, clock, sleeper);
        ToolWindow<CMCUNODEDialog> dlg(logic, strings);
        dlg.show();
        ok &= PumpUntil([&] { return !dlg.Busy() && Find<QLineEdit>(dlg, 1124)->isEnabled(); }, std::chrono::seconds(60));
        ok &= Save(dlg, out + "/mcu-node-dialog.png");

        std::vector<std::uint8_t> file(12, 0);
        file[10] = MCU_PROGRAM_MAX_PAYLOAD & 0xFF;
        file[11] = MCU_PROGRAM_MAX_PAYLOAD >> 8;
        file.resize(12 + MCU_PROGRAM_MAX_PAYLOAD, 0x21);
        const auto path = env.DataDir() / "scan.drv";
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                                     static_cast<std::streamsize>(file.size()));
        files.nextFileNames = {QString::fromStdString(path.string())};
        QTest::mouseClick(Find<QWidget>(dlg, 1116), Qt::LeftButton);
        auto* bar = Find<QProgressBar>(dlg, 1304);
        ok &= PumpUntil([&] { return bar->maximum() > 1 && bar->value() >= bar->maximum() / 2; }, std::chrono::seconds(60));
        ok &= Save(dlg, out + "/mcu-node-download.png");
        ok &= PumpUntil([&] { return !dlg.Busy(); }, std::chrono::seconds(120));
    }
    {
        CMcuDDC logic(link, host, list, sleeper);
        ToolWindow<CMcuDDCDialog> dlg(logic, strings);
        dlg.show();
        ok &= PumpUntil([&] { return !dlg.Busy() && Find<QLineEdit>(dlg, 1141)->isEnabled(); }, std::chrono::seconds(60));
        auto* point = Find<QLineEdit>(dlg, 1141);
        point->selectAll();
        QTest::keyClicks(point, "3");
        ok &= PumpUntil([&] { return !dlg.Busy() && point->isEnabled() && Find<QLineEdit>(dlg, 1168)->text() != ""; }, std::chrono::seconds(60));
        ok &= Save(dlg, out + "/mcu-io-dialog.png");
        dlg.close();
        PumpUntil([&] { return !dlg.isVisible(); }, std::chrono::seconds(10));
    }
    {
        // RCUs 3, 5 and 9 stopped.
        std::array<std::uint8_t, SIM_318_PAUSE_MASK_SIZE> mask{};
        mask[0] = 0x28;
        mask[1] = 0x02;
        net->Memory().SetPauseMask(mask);
        CPauseRCU logic(link, host, list);
        ToolWindow<CPauseRCUDialog> dlg(logic, strings);
        dlg.show();
        ok &= PumpUntil([&] { return !dlg.Busy() && logic.MaskValid(); }, std::chrono::seconds(60));
        ok &= Save(dlg, out + "/rcu-pause-dialog.png");
        dlg.reject();
    }
    {
        net->AttachSubNode(std::make_shared<SimRcuModule>(
            7, std::array<std::uint8_t, SIM_RCU_PARAMETERS>{7, 5, 0, 0x0F, 0, 0x05, 8, 0, 0}));
        CRcuNode logic(link, host, list);
        ToolWindow<CRcuNodeDialog> dlg(logic, strings);
        dlg.show();
        Find<QComboBox>(dlg, 1351)->setCurrentIndex(6);   // RCU 007
        QTest::mouseClick(Find<QWidget>(dlg, 1138), Qt::LeftButton);
        ok &= PumpUntil([&] { return !dlg.Busy() && Find<QWidget>(dlg, 1139)->isEnabled(); }, std::chrono::seconds(60));
        ok &= Save(dlg, out + "/rcu-node-dialog.png");
        dlg.reject();
    }
    {
        // The 318 names RCUs 1..3 and readers 4..6: reader 4 with two 537HL units (one
        // failing), reader 5 missing; node 5 failing.
        std::array<std::uint8_t, SIM_318_CONFIG_SIZE> config = net->Memory().Config();
        config[2] = 2;
        config[4] = 0;
        config[5] = 3;
        config[6] = 6;
        net->Memory().Handle(CMD_MCU_WRITE_CONFIG, config.data(), config.size());
        for (std::uint8_t r = 1; r <= 3; ++r)
            net->AttachSubNode(std::make_shared<SimRcuModule>(r, std::array<std::uint8_t, SIM_RCU_PARAMETERS>{r, 0}));
        auto reader4 = std::make_shared<SimDoorController>(4);
        reader4->HlUnits().Set(1);
        reader4->HlUnits().Set(10, 0x83);
        net->AttachSubNode(reader4);
        net->AttachSubNode(std::make_shared<SimDoorController>(6));
        ShareBlock& share = *sio.Share();
        share.readerType[9] = 1;
        share.failCount[9] = 0;
        share.failCount[5] = 3;
        share.pollNode[9] = share.pollNode[5] = 1;
        CNodeOnline logic(link, host, NodeOnlineSnapshot::From(share), {}, strings.Get("dialog.1044.root"));
        ToolWindow<CNodeOnlineDialog> dlg(logic, strings);
        dlg.show();
        ok &= PumpUntil([&] { return dlg.Shown(); }, std::chrono::seconds(60));
        dlg.Tree()->expandAll();
        ok &= Save(dlg, out + "/connection-view.png");
        dlg.reject();
    }
    for (int id : {IDS_MCU_POWER_CYCLE, IDS_COMM_ERROR, IDS_CANNOT_OPEN_FILE}) {
        QMessageBox box(QMessageBox::Information, "537Server", QString::fromStdString(strings.Get(id)), QMessageBox::Ok);
        box.show();
        ok &= Save(box, out + QString("/message-%1.png").arg(id));
    }
    sio.Stop();
    sio.CloseLink();
    sim.Stop();
    return ok ? 0 : 1;
}
