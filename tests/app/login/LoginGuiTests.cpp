// The login dialog and the tray icon with its popups, offscreen: one QApplication, each
// suite in turn.

#include <QApplication>

int RunLoginDialogTests(int argc, char** argv);
int RunTrayPopupTests(int argc, char** argv);

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    int failed = 0;
    failed += RunLoginDialogTests(argc, argv);
    failed += RunTrayPopupTests(argc, argv);
    return failed == 0 ? 0 : 1;
}
