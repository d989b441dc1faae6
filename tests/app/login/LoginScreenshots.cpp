// Makes the login pictures of docs/screenshots (scripts/login-screenshots.sh runs it under
// Xvfb): the login dialog with a name typed, and three popups stacked at the screen's
// bottom-right corner. A tool, not a test: it writes into the folder it is given and uses a
// temporary data folder of its own.
//
//   login_screenshots <output folder>

#include "server/app/strings/StringTable.h"
#include "server/app/login/CLoginDialog.h"
#include "server/app/login/CXTTrayIconEx.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

// Lets the windows be mapped and painted.
void Settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: login_screenshots <output folder>\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);

    char tmpl[] = "/tmp/pelox-shots-XXXXXX";
    if (!::mkdtemp(tmpl)) return 1;
    const std::filesystem::path root(tmpl);
    ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    std::filesystem::create_directories(root / "config");

    QApplication app(argc, argv);
    int rc = 0;
    {
        platform::Profile profile{"537Server"};
        CLogin login(profile);
        login.SetDataFolder(root.string());
        login.LoadAccounts();

        const AppStrings strings;   // the built-in texts
        CLoginDialog dialog(login, [&strings](std::string_view key) { return strings.Get(key); });
        dialog.findChild<QLineEdit*>("edit1251")->setText("kandrilowa");
        dialog.findChild<QLineEdit*>("edit1250")->setText("kandrilowa");
        dialog.show();
        Settle(300);
        if (!dialog.grab().save(out + "/login-dialog.png", "PNG")) rc = 1;
        dialog.hide();

        TrayIconOptions o;
        o.timings = {std::chrono::milliseconds(1), std::chrono::seconds(60)};
        CXTTrayIconEx tray(o);
        tray.ShowPopup("GSM Auto Dialing... ", "ATD0912345678");
        tray.ShowPopup("GSM Dialing... ", "NO CARRIER");
        tray.ShowPopup("GSM connection... ", "Hangup !");
        Settle(500);
        QScreen* screen = QGuiApplication::primaryScreen();
        const QRect area = screen->availableGeometry();
        const QRect shot(area.right() + 1 - 360, area.bottom() + 1 - 3 * POPUP_HEIGHT - 30, 360, 3 * POPUP_HEIGHT + 30);
        if (!screen->grabWindow(0, shot.x(), shot.y(), shot.width(), shot.height()).save(out + "/tray-popups.png", "PNG"))
            rc = 1;
    }
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    return rc;
}
