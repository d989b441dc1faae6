// Makes the pictures of the network plan dialog (form 1, pages 0 and 31, the type names of
// ControllerName.txt), of the reader tables' dialog (a full page), the account, communication
// and attendance settings and the dial-up window after a failed call for docs/screenshots
// (scripts/settings-screenshots.sh runs it under Xvfb). A tool, not a test: it writes into the
// folder it is given and uses a temporary data folder of its own.
//
//   settings_screenshots <output folder>

#include "protocol/NetworkForm.h"
#include "server/app/ControllerNames.h"
#include "server/settings/CAccessDialog.h"
#include "server/settings/CPasswordDialog.h"
#include "server/settings/CCommSetDialog.h"
#include "server/settings/CDialupDialog.h"
#include "server/settings/CDutyTypeSelDialog.h"
#include "server/settings/NetworkPlan.h"
#include "server/settings/McuPollDialog.h"
#include "server/tools/network/CMcu537Dialog.h"
#include "server/dialogs/QtDialogHost.h"
#include "server/app/AppProfile.h"
#include "server/dialogs/ToolWindow.h"
#include "tests/app/AppFakes.h"
#include "tests/support/RecordingFilePicker.h"
#include "tests/support/RecordingMessages.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// Runs a nested event loop for the given time. Unlike a sleep, it lets paint events and the
// dialogs' timers go on meanwhile.
void Settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Not a link: the dialogs send nothing.
struct NoLink final : RequestLink {
    // Returns 0 and leaves both buffers as they were.
    int Transact(std::size_t, std::span<std::uint8_t, REQUEST_BUFFER_SIZE>,
                 std::span<std::uint8_t, REQUEST_BUFFER_SIZE>) override
    {
        return 0;
    }
};

// Waits 300 ms so that layout and painting are done before the picture is taken. Returns false
// when the PNG could not be written.
bool Grab(QWidget& w, const QString& file)
{
    Settle(300);
    return w.grab().save(file, "PNG");
}

} // namespace

// Builds sample data, then shows and photographs one dialog after another. A picture that fails
// sets the exit code to 1 but does not stop the rest; a wrong argument count gives 2, and a
// temporary folder that cannot be made gives 1 at once.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: settings_screenshots <output folder>\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    // A writable array and not a pointer to a literal, because mkdtemp replaces the X's in place.
    char tmpl[] = "/tmp/pelox-shots-XXXXXX";
    if (!::mkdtemp(tmpl)) return 1;
    const std::filesystem::path root(tmpl);
    ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    // The configuration variable is set before the application and the profile exist, so the
    // settings written further down go into the temporary folder and not into the user's own.
    std::filesystem::create_directories(root / "config");
    std::ofstream(root / CONTROLLER_NAME_FILE, std::ios::binary) << DefaultControllerNameFile();

    QApplication app(argc, argv);
    int rc = 0;
    {
        // Everything in this block is destroyed before the folder is removed at the end.
        platform::Profile profile{"537Server"};
        appfakes::CallLog log;
        appfakes::FakeEngine engine(log);
        engine.shareMapped = true;
        ShareBlock& b = engine.share;
        b.networkForm = NET_FORM_5XX_6XXE;
        for (std::size_t n = 0; n < SHARE_NODES; ++n) {
            // The remainders spread the sample over each page: nodes 1, 4, 7 are polled, nodes 2,
            // 6, 10 use TCP, and the types run from 0 to 17 and start again.
            b.pollNode[n] = n % 3 == 1;
            b.nodeType[n] = static_cast<std::int32_t>(n % 18);
            b.tcpNode[n] = n % 4 == 2;
            // The node number is added to the lowest byte, so each row shows a different last
            // octet.
            b.tcpAddress[n] = 0xC0A80100u + static_cast<std::uint32_t>(n);
            b.tcpPort[n] = b.tcpNode[n] ? 4001 : 0;
        }
        AppStrings strings;
        RecordingMessages messages;
        RecordingFilePicker files;
        QtDialogHost host(strings, messages, files, nullptr);
        NoLink link;

        McuPoll poll(link, host, engine, profile, root);
        poll.OnInitDialog();
        {
            ToolWindow<McuPollDialog> dialog(poll, strings, nullptr);
            dialog.show();
            if (!Grab(dialog, out + "/network-plan-page0.png")) rc = 1;
            auto* page = dialog.findChild<QComboBox*>(QString("id%1").arg(IDC_PAGE_COMBO));
            page->setCurrentIndex(31);
            // As setCurrentIndex does not send activated, the signal is sent by hand to make the
            // dialog load page 31.
            emit page->activated(31);
            if (!Grab(dialog, out + "/network-plan-page31.png")) rc = 1;
            // No button is pressed for this picture, so the logic is cancelled directly while its
            // window still exists. The engine is used again by later dialogs.
            poll.OnCancel();
        }

        CMcu537 tables(link, host);
        tables.Kinds()[63] = 1;
        // Fills entries 16128 to 16143, the first sixteen of position 63. The largest value is 100
        // + 15 * 9 = 235, which fits a byte and stays within the dialog's limit of 254.
        for (int k = 0; k < 16; ++k) tables.SubNodes()[63 * 256 + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(100 + k * 9);
        tables.OnInitDialog();
        {
            ToolWindow<CMcu537Dialog> dialog(tables, strings, nullptr);
            dialog.show();
            if (!Grab(dialog, out + "/reader-tables.png")) rc = 1;
        }

        AccountTable accounts = AccountTable::Defaults({"plome", "pw0", "kandrilowa", "pw1"});
        accounts.SetName(2, "clerk");
        accounts.SetLevel(2, 10);
        // The same account table is opened once for the level 63 account and once for the level 10
        // one, to show the combos both free and locked.
        for (const auto& [user, file] : {std::pair{1, "/account-editor-63.png"}, std::pair{2, "/account-editor-10.png"}}) {
            CPassword editor(link, host, accounts, user);
            editor.OnInitDialog();
            ToolWindow<CPasswordDialog> dialog(editor, strings, nullptr);
            dialog.show();
            if (!Grab(dialog, out + file)) rc = 1;
        }
        {
            CAccess rights(link, host, DefaultAccessLevels());
            rights.OnInitDialog();
            ToolWindow<CAccessDialog> dialog(rights, strings, nullptr);
            dialog.show();
            if (!Grab(dialog, out + "/operation-rights.png")) rc = 1;
        }
        // std::pair turns the literals into const char*, so both elements have one type despite
        // their different lengths. The empty name gives the picture with the modem radio disabled.
        for (const auto& [modem, file] : {std::pair{"Hayes Modem", "/comm-settings-modem.png"}, std::pair{"", "/comm-settings.png"}}) {
            CCommSet comm(link, host, profile, {modem, 5, true, "/srv/537server/", 0});
            comm.OnInitDialog();
            ToolWindow<CCommSetDialog> dialog(comm, strings, nullptr);
            dialog.show();
            if (!Grab(dialog, out + file)) rc = 1;
        }
        {
            CDutyTypeSel::Values v;
            v.dutyUsers = 20000;
            v.clockCheck = true;
            // Noon as minutes after midnight, 720.
            v.sync1 = 12 * 60;
            v.backup = true;
            v.backupFolder = "/mnt/backup/537/";
            v.childProcess = "/opt/vigil/bin/vigil-client";
            CDutyTypeSel duty(link, host, engine, profile, v);
            duty.OnInitDialog();
            ToolWindow<CDutyTypeSelDialog> dialog(duty, strings, nullptr);
            dialog.show();
            if (!Grab(dialog, out + "/attendance-settings.png")) rc = 1;
        }
        {
            // A call that fails at once: its error, then after the ticks' hold the failure.
            profile.WriteString(SEC_FILES, KEY_PATH, root.string());
            profile.WriteString(SEC_COMM, KEY_DESTINATION, "Taipei.addr");
            NetworkPlan plan;
            // Both plan files are written before the destination files that refer to them, and all
            // four before the dialog's logic is initialised.
            plan.networkForm = 2;
            WriteNetworkPlanFile(root / "Taipei.lan", plan);
            WriteNetworkPlanFile(root / "Default.lan", plan);
            WriteDestinationFile(root / "Taipei.addr", DialupDestination::Make("Taipei.lan", "0227654321"));
            WriteDestinationFile(root / "Default.addr", DialupDestination::Make("Default.lan", "00000000"));
            NoDialupCall call;
            CDialup dialup(link, host, strings, engine, call, nullptr, profile);
            dialup.OnInitDialog();
            ToolWindow<CDialupDialog> dialog(dialup, strings, nullptr);
            dialog.show();
            dialog.findChild<QPushButton*>(QString("id%1").arg(IDC_DIAL_CONNECT))->click();
            // The failure text appears only after the hold has run out, so the wait covers it with
            // five ticks to spare. Settle keeps the dialog's timer running during that time.
            Settle((DIAL_FAILURE_HOLD_TICKS + 5) * DIAL_TICK_MS);
            if (!Grab(dialog, out + "/dialup-failed.png")) rc = 1;
        }
    }
    std::error_code ec;
    // The error_code overload does not throw for file system errors, so a folder that cannot be
    // removed leaves the exit code as the pictures set it.
    std::filesystem::remove_all(root, ec);
    return rc;
}
