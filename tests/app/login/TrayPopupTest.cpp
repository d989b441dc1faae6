// The tray icon and its popups, offscreen: three popups stacked from the work area's corner,
// the free place a closed one leaves, a dragged popup's corner as the new start, the title
// link (http and https only), the close button, closing by itself, requests and icon changes
// from another thread, the menu's default item, and the window's tray operations with and
// without a tray.

#include "server/app/login/CXTTrayIconEx.h"
#include "server/app/login/LoginPictures.h"
#include "server/app/login/TrayWindowOps.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QSystemTrayIcon>
#include <QtTest>

#include <memory>
#include <thread>

namespace {

// Runs the tray icon and its popups as real widgets, with mouse events sent straight to them.
// MakeTray builds a tray whose work area, home page and link opening are supplied by the test, so
// results depend neither on the screen nor on a browser. A click or a request from another thread
// may take effect only once the event loop runs, so the tests wait with a time limit before they
// look at the open popups. The last two slots test TrayWindowOps on a main window, told by a
// function whether a tray exists.
const QRect WORK_AREA(0, 0, 1024, 738);   // above a 30-pixel task bar
// Keeps a popup from closing by itself in the middle of a test that is about something else.
constexpr std::chrono::seconds LONG_ENOUGH{600};
// An upper limit, not a delay: the waiting macros go on as soon as their condition holds.
constexpr int CLOSE_WAIT_MS = 10000;

// sendEvent calls the widget's handler directly, so its direct effects are there on return. The
// button state is the one after the event, which is why a release passes NoButton. The global
// position is worked out from where the widget is at that moment.
void SendMouse(QWidget* w, QEvent::Type type, QPoint inside, Qt::MouseButtons held)
{
    const QPointF local(inside);
    const QPointF global(w->mapToGlobal(inside));
    QMouseEvent e(type, local, global, Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

void Click(QWidget* w, QPoint inside)
{
    SendMouse(w, QEvent::MouseButtonPress, inside, Qt::LeftButton);
    SendMouse(w, QEvent::MouseButtonRelease, inside, Qt::NoButton);
}

} // namespace

// Qt Test runs the private slots as tests, in their order here, and calls init before each, so no
// test sees addresses opened by an earlier one.
class TrayPopupTest : public QObject {
    Q_OBJECT

private:
    std::vector<QUrl> opened;
    std::string homePage;

    // The options hold functions that use this object, so the tray must not outlive it. homePage
    // is read when the tray asks for it, so a test can change it after the tray is made.
    std::unique_ptr<CXTTrayIconEx> MakeTray(PopupTimings timings = {std::chrono::milliseconds(1), LONG_ENOUGH})
    {
        TrayIconOptions o;
        o.timings = timings;
        o.workArea = [] { return WORK_AREA; };
        o.homePage = [this] { return homePage; };
        o.openUrl = [this](const QUrl& u) { opened.push_back(u); };
        return std::make_unique<CXTTrayIconEx>(o);
    }
    static QRect Rect(const CPopupWindow* p) { return p->geometry(); }

private slots:
    void init()
    {
        opened.clear();
        homePage = "https://www.example.com/pelox";
    }

    void ThreePopupsStackUpFromTheCorner()
    {
        auto tray = MakeTray();
        CPopupWindow* a = tray->ShowPopup("GSM Auto Dialing... ", "ATD0912345678");
        CPopupWindow* b = tray->ShowPopup("GSM Dialing... ", "NO CARRIER");
        CPopupWindow* c = tray->ShowPopup("GSM connection... ", "Hangup !");
        // Left edge 1024 - 329 = 695; the tops are 664, 590 and 516, each popup resting on the one
        // before.
        QCOMPARE(Rect(a), QRect(1024 - 329, 738 - 74, 329, 74));
        QCOMPARE(Rect(b), QRect(1024 - 329, 738 - 2 * 74, 329, 74));
        QCOMPARE(Rect(c), QRect(1024 - 329, 738 - 3 * 74, 329, 74));
        QVERIFY(a->isVisible() && b->isVisible() && c->isVisible());
        QVERIFY(a->windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(tray->OpenPopups().size(), std::size_t(3));

        // The first closes: the fourth takes the free place at the bottom.
        Click(a, POPUP_CLOSE_RECT.center());
        // The clicked popup may stay in the list until its closing is done. Showing the fourth
        // before that could still find the bottom place taken.
        QTRY_COMPARE_WITH_TIMEOUT(tray->OpenPopups().size(), std::size_t(2), CLOSE_WAIT_MS);
        CPopupWindow* d = tray->ShowPopup("fourth", "text");
        QCOMPARE(Rect(d), QRect(1024 - 329, 738 - 74, 329, 74));
    }

    void DraggedPopupSetsWhereTheNextOnesStart()
    {
        auto tray = MakeTray();
        CPopupWindow* a = tray->ShowPopup("title", "text");
        const QPoint grip(100, 65);   // below the text: no item
        SendMouse(a, QEvent::MouseButtonPress, grip, Qt::LeftButton);
        SendMouse(a, QEvent::MouseMove, grip + QPoint(-300, -200), Qt::LeftButton);
        // The popup has already moved, so the same inside point now lies 600 left and 400 above
        // the press on the screen. The position checked next holds only if the release does not
        // move the popup again.
        SendMouse(a, QEvent::MouseButtonRelease, grip + QPoint(-300, -200), Qt::NoButton);
        QCOMPARE(a->pos(), QPoint(1024 - 329 - 300, 738 - 74 - 200));
        QVERIFY(tray->KeptPosition().has_value());
        // The kept place is the bottom-right corner: x is 724, not the popup's left edge at 395.
        QCOMPARE(tray->KeptPosition()->x, 1024 - 300);
        CPopupWindow* b = tray->ShowPopup("next", "text");
        // QRect's bottomRight is the last pixel inside, so one is added to get the edge. The
        // dragged popup's bottom is at 538, and the next one rests on its top at 464.
        QCOMPARE(Rect(b).bottomRight() + QPoint(1, 1), QPoint(1024 - 300, 738 - 200 - 74));
        CPopupWindow* c = tray->ShowPopup("third", "text");
        QCOMPARE(Rect(c).bottom() + 1, Rect(b).top());
        QCOMPARE(Rect(c).x(), Rect(b).x());
        QVERIFY(opened.empty());   // a drag is no click
    }

    void TitleOpensTheHomePageTextDoesNothing()
    {
        auto tray = MakeTray();
        CPopupWindow* a = tray->ShowPopup("title", "text");
        Click(a, QPoint(200, 50));   // the text
        // Gives a wrongly started closing time to show before the popup is counted.
        QTest::qWait(50);
        QCOMPARE(tray->OpenPopups().size(), std::size_t(1));
        QVERIFY(opened.empty());
        Click(a, QPoint(60, 20));   // the title
        QCOMPARE(opened.size(), std::size_t(1));
        QCOMPARE(opened[0], QUrl("https://www.example.com/pelox"));
        QTRY_COMPARE_WITH_TIMEOUT(tray->OpenPopups().size(), std::size_t(0), CLOSE_WAIT_MS);
    }

    void TitleNeverOpensOtherAddresses()
    {
        auto tray = MakeTray();
        for (const char* address : {"file:///etc/passwd", "/usr/bin/xterm", "javascript:alert(1)", ""}) {
            homePage = address;
            CPopupWindow* p = tray->ShowPopup("title", "text");
            Click(p, QPoint(60, 20));
        }
        QVERIFY(opened.empty());
        QTRY_COMPARE_WITH_TIMEOUT(tray->OpenPopups().size(), std::size_t(0), CLOSE_WAIT_MS);   // closed all the same
    }

    void PopupLeftAloneClosesByItself()
    {
        auto tray = MakeTray({std::chrono::milliseconds(10), std::chrono::milliseconds(50)});
        QPointer<CPopupWindow> p = tray->ShowPopup("title", "text");
        QTRY_COMPARE_WITH_TIMEOUT(tray->OpenPopups().size(), std::size_t(0), CLOSE_WAIT_MS);
        // A QPointer turns null when its object is destroyed. Leaving the list and being deleted
        // are checked apart, as one may come before the other.
        QTRY_VERIFY_WITH_TIMEOUT(p.isNull(), CLOSE_WAIT_MS);   // deleted too
    }

    void RequestsFromAnotherThreadEachShowTheirOwnTexts()
    {
        auto tray = MakeTray();
        PopupSink& sink = *tray;
        std::thread link([&sink] {
            sink.SetPopupText("GSM Auto Dialing... ", "ATD0912345678");
            sink.PostShowPopup();
            sink.SetPopupText("GSM connection... ", "Hangup !");
            sink.PostShowPopup();
        });
        // Joining holds up the user-interface thread until both requests are posted. The second
        // texts are thus set before the first popup can be shown, and each request must carry its
        // own.
        link.join();
        QTRY_COMPARE_WITH_TIMEOUT(tray->OpenPopups().size(), std::size_t(2), CLOSE_WAIT_MS);
        QCOMPARE(tray->OpenPopups()[0]->Text(), QString("ATD0912345678"));
        QCOMPARE(tray->OpenPopups()[1]->Text(), QString("Hangup !"));
        // Lets a late or doubled wake-up arrive before the count is checked again.
        QTest::qWait(20);
        QCOMPARE(tray->OpenPopups().size(), std::size_t(2));   // nothing shown twice
    }

    void LinkIconsFromAnotherThread()
    {
        auto tray = MakeTray();
        QMenu menu;
        QVERIFY(tray->Create("537Server", &menu, nullptr));
        QCOMPARE(tray->CurrentIcon(), IDR_PROGRAM_ICON);
        LinkIndicator& icons = *tray;
        std::thread link([&icons] {
            for (int id : {IDI_LINK_SENDING, IDI_LINK_WAITING, IDI_LINK_ERROR}) icons.SetLinkIcon(id);
        });
        link.join();
        // Just the last icon is awaited, because the earlier two may come and go between two
        // looks. It also shows that the changes arrive in order.
        QTRY_COMPARE_WITH_TIMEOUT(tray->CurrentIcon(), IDI_LINK_ERROR, CLOSE_WAIT_MS);
        tray->SetLinkIcon(IDI_LINK_OK);   // on the user-interface thread: at once
        QCOMPARE(tray->CurrentIcon(), IDI_LINK_OK);
        for (int id = IDI_LINK_OK; id <= IDI_LINK_ERROR; ++id) QVERIFY(!DrawPicture(id, 16).toImage().isNull());
    }

    void EachLinkIconIsDrawnOnceAndReused()
    {
        auto tray = MakeTray();
        QMenu menu;
        QVERIFY(tray->Create("537Server", &menu, nullptr));
        tray->SetLinkIcon(IDI_LINK_SENDING);
        // Copies of one QIcon share a cache key, while a newly drawn icon gets another. Getting
        // the same key back later therefore proves that the picture was reused.
        const qint64 sending = tray->Icon()->icon().cacheKey();
        tray->SetLinkIcon(IDI_LINK_WAITING);
        const qint64 waiting = tray->Icon()->icon().cacheKey();
        QVERIFY(waiting != sending);
        tray->SetLinkIcon(IDI_LINK_OK);
        tray->SetLinkIcon(IDI_LINK_SENDING);
        QCOMPARE(tray->Icon()->icon().cacheKey(), sending);
        tray->SetLinkIcon(IDI_LINK_WAITING);
        QCOMPARE(tray->Icon()->icon().cacheKey(), waiting);
        QCOMPARE(PictureIcon(IDI_LINK_WAITING).cacheKey(), waiting);
    }

    void MenuDefaultItemRunsOnDoubleClick()
    {
        auto tray = MakeTray();
        QMenu menu;
        QAction* about = menu.addAction("about");
        QAction* restore = menu.addAction("restore");
        int restored = 0;
        connect(restore, &QAction::triggered, [&restored] { ++restored; });
        QVERIFY(tray->Create("537Server", &menu, restore));
        QCOMPARE(menu.defaultAction(), restore);
        QCOMPARE(tray->Icon()->contextMenu(), &menu);
        QCOMPARE(tray->Icon()->toolTip(), QString("537Server"));
        // The signal is emitted by hand, as no real tray click is available here. Trigger is a
        // single click and must not run the default item.
        emit tray->Icon()->activated(QSystemTrayIcon::Trigger);
        QCOMPARE(restored, 0);
        emit tray->Icon()->activated(QSystemTrayIcon::DoubleClick);
        QCOMPARE(restored, 1);
        Q_UNUSED(about);
    }

    void OpenPopupsGoWithTheIcon()
    {
        auto tray = MakeTray();
        QPointer<CPopupWindow> a = tray->ShowPopup("a", "1");
        QPointer<CPopupWindow> b = tray->ShowPopup("b", "2");
        Click(b, POPUP_CLOSE_RECT.center());   // closing while the icon goes
        tray.reset();
        // No event loop runs after the reset, so the popups must be deleted at once by the tray's
        // destructor; a deletion left for later would fail here.
        QVERIFY(a.isNull());
        QVERIFY(b.isNull());
    }

    void WithoutATrayMinimisingLeavesAMinimisedWindow()
    {
        QMainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        TrayWindowOps ops(w, [] { return false; });
        ops.MinimiseToTray();
        QVERIFY(w.isVisible());   // reachable from the task bar
        QVERIFY(w.isMinimized());
        ops.RestoreFromTray();
        QVERIFY(w.isVisible());
        QVERIFY(!w.isMinimized());
    }

    void WithATrayMinimisingHidesTheWindow()
    {
        QMainWindow w;
        // Maximised from the start, so that restoring has a state to bring back. Qt keeps
        // minimised and maximised as separate flags, and the restore must clear the first without
        // losing the second.
        w.showMaximized();
        TrayWindowOps ops(w, [] { return true; });
        ops.MinimiseToTray();
        QVERIFY(!w.isVisible());
        QVERIFY(w.windowState() & Qt::WindowMinimized);
        ops.RestoreFromTray();
        QVERIFY(w.isVisible());
        QVERIFY(!(w.windowState() & Qt::WindowMinimized));
        QVERIFY(w.windowState() & Qt::WindowMaximized);   // back as it was
    }
};

// Needs a QApplication made by the caller, since widgets cannot exist without one and none is
// created here. Returns 0 when all tests pass.
int RunTrayPopupTests(int argc, char** argv)
{
    TrayPopupTest t;
    return QTest::qExec(&t, argc, argv);
}

#include "TrayPopupTest.moc"
