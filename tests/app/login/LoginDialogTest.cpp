// Dialog 1031 over the real CLogin: its controls and texts, an accepted login, a refused one
// that keeps the dialog open, Cancel, and a showing that reads Login.dat as it is now.

#include "server/app/strings/StringTable.h"
#include "server/app/login/AccountStore.h"
#include "server/app/login/CLoginDialog.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

// Drives the modal login dialog from inside its own event loop. RunLoginDialog blocks until the
// dialog closes, so a test first queues its typing and clicks with WhileShown and then makes the
// call; the queued step runs once the dialog is active. Environment, profile and login are new for
// each test, while the texts and the dialog object serve them all.
class LoginDialogTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<testsupport::TestEnv> env;
    std::unique_ptr<platform::Profile> profile;
    std::unique_ptr<CLogin> login;
    const AppStrings strings;   // the built-in texts
    // The callback reads `strings` through `this`, so it is valid only while this test object
    // lives.
    QtLoginDialog dialog{[this](std::string_view key) { return strings.Get(key); }};

    // Runs `step` on the modal dialog once it is up (and again while it stays up, until
    // `step` returns false).
    void WhileShown(std::function<bool(QDialog&)> step)
    {
        // A zero timer fires only when an event loop runs, here the dialog's own. The step is
        // captured by value because WhileShown has returned by then. With no modal dialog up yet,
        // it queues itself again.
        QTimer::singleShot(0, [this, step] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!d) {
                WhileShown(step);
                return;
            }
            if (step(*d)) WhileShown(step);
        });
    }
    // Clears both fields first, so that text left from a refused attempt doesn't mix with the new
    // one.
    static void Type(QDialog& d, const QString& name, const QString& password)
    {
        auto* n = d.findChild<QLineEdit*>("edit1251");
        auto* p = d.findChild<QLineEdit*>("edit1250");
        n->clear();
        p->clear();
        QTest::keyClicks(n, name);
        QTest::keyClicks(p, password);
    }
    static void Click(QDialog& d, const char* button)
    {
        QTest::mouseClick(d.findChild<QPushButton*>(button), Qt::LeftButton);
    }

private slots:
    void init()
    {
        env = std::make_unique<testsupport::TestEnv>();
        profile = std::make_unique<platform::Profile>("537Server");
        login = std::make_unique<CLogin>(*profile);
        login->SetDataFolder(env->DataDir().string());
        login->SetDialog(&dialog);
    }
    void cleanup()
    {
        // The login goes first because it was built on the profile, and the environment with its
        // data folder goes last.
        login.reset();
        profile.reset();
        env.reset();
    }

    void ControlsAndTexts()
    {
        // This test builds the dialog directly, without RunLoginDialog, so it loads the accounts
        // itself.
        login->LoadAccounts();
        CLoginDialog d(*login, [this](std::string_view key) { return strings.Get(key); });
        QCOMPARE(d.windowTitle(), QString("LOGIN"));
        QVERIFY(d.findChild<QLineEdit*>("edit1251"));
        QCOMPARE(d.findChild<QLineEdit*>("edit1250")->echoMode(), QLineEdit::Password);
        QCOMPARE(d.findChild<QLabel*>("label1093")->text(), QString::fromUtf8("通行密碼"));
        QVERIFY(!d.findChild<QLabel*>("icon1032")->pixmap().isNull());
        QCOMPARE(d.findChild<QPushButton*>("button1")->text(), QString::fromUtf8("登錄"));
        QCOMPARE(d.findChild<QPushButton*>("button2")->text(), QString::fromUtf8("取消"));
        QVERIFY(!d.findChild<QPushButton*>("button1")->icon().isNull());
        QVERIFY(d.findChild<QPushButton*>("button1")->isDefault());
        // The name label is found by its text among all labels, in any position.
        bool nameLabel = false;
        for (const QLabel* l : d.findChildren<QLabel*>()) nameLabel |= l->text() == QString::fromUtf8("登錄名稱");
        QVERIFY(nameLabel);
    }

    void AcceptedLoginClosesTheDialog()
    {
        WhileShown([](QDialog& d) {
            Type(d, "kandrilowa", "kandrilowa");
            Click(d, "button1");
            return false;
        });
        QVERIFY(login->RunLoginDialog());
        QCOMPARE(login->CurrentUser(), 1);
    }

    void RefusedLoginStaysOpenThenCancel()
    {
        login->LoadAccounts();
        // A known starting user, so the last check can show that neither the refusal nor Cancel
        // changed it.
        login->SetCurrentUser(0);
        int steps = 0;
        bool stayedOpen = false;
        // The step may capture locals by reference because RunLoginDialog below doesn't return
        // until the dialog is closed.
        WhileShown([&](QDialog& d) {
            ++steps;
            if (steps == 1) {
                Type(d, "kandrilowa", "KANDRILOWA");
                Click(d, "button1");
                return true;   // look again
            }
            // A result of 0 is also QDialog::Rejected, so only together with visibility does it
            // show that the dialog is still open.
            stayedOpen = d.isVisible() && d.result() == 0;
            Click(d, "button2");
            return false;
        });
        QVERIFY(!login->RunLoginDialog());
        QVERIFY(stayedOpen);
        QCOMPARE(login->CurrentUser(), 0);
    }

    void EachShowingReadsTheFileAsItIsNow()
    {
        login->LoadAccounts();
        AccountTable t = login->Accounts();
        t.SetName(30, "guard");
        t.SetPassword(30, "night-shift");
        AccountStore other;
        other.SetTable(t);
        // Account 30 reaches the disk through a separate store; `login` still holds the table it
        // loaded before, so the login below succeeds only if the showing reads the file again.
        QCOMPARE(other.Save(env->DataDir()), 1);
        WhileShown([](QDialog& d) {
            Type(d, "guard", "night-shift");
            Click(d, "button1");
            return false;
        });
        QVERIFY(login->RunLoginDialog());
        QCOMPARE(login->CurrentUser(), 30);
    }
};

// Returns QtTest's result, 0 when everything passed, which main adds to the other suite's. A
// QApplication must exist before the call, since the test object handles widgets.
int RunLoginDialogTests(int argc, char** argv)
{
    LoginDialogTest t;
    return QTest::qExec(&t, argc, argv);
}

#include "LoginDialogTest.moc"
