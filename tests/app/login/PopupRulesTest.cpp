// The popups' rules without widgets: the stacking of a new popup above the open ones, the
// queue between the threads, and which addresses a title click may open.

#include "server/app/login/PopupPlacement.h"
#include "server/app/login/PopupQueue.h"
#include "server/app/login/WebAddress.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// Tests three pieces that need no window. PlacePopup is a plain function from the kept place, the
// corner and the open popups to a new place, so its cases are a table. PopupQueue is filled by
// Push and emptied by TakeAll, first from one thread and then from four at once.
// IsOpenableWebAddress is asked about one address at a time. Places are given as a popup's
// bottom-right corner, so stacking upwards means a smaller y.
constexpr PopupSize SIZE{329, 74};
constexpr PopupPoint CORNER{1024, 738};   // the work area's bottom-right, above a task bar

OpenPopup At(int x, int y, PopupSize s = SIZE)
{
    return {{x, y}, s};
}

} // namespace

TEST(PopupPlacement, Table)
{
    struct Case {
        const char* name;
        // Where a dragged popup was left; without a value the stack starts at the corner.
        std::optional<PopupPoint> kept;
        std::vector<OpenPopup> open;
        PopupPoint expected;
    };
    const int h = SIZE.height;
    // Two cases with numbers: the partly overlapping popup spans x 395 to 724 and y 634 to 708,
    // the new one 695 to 1024 and 664 to 738. They share 29 pixels across, so the new bottom goes
    // to 634, the other's top. The touching one ends at x 695, exactly where the new one begins,
    // and nothing moves.
    const Case cases[] = {
        {"first at the corner", std::nullopt, {}, CORNER},
        {"second on the first", std::nullopt, {At(1024, 738)}, {1024, 738 - h}},
        {"third on the second", std::nullopt, {At(1024, 738), At(1024, 738 - h)}, {1024, 738 - 2 * h}},
        {"first closed: the bottom is free", std::nullopt, {At(1024, 738 - h), At(1024, 738 - 2 * h)}, CORNER},
        // The newer popup lies below the older one: the first pass only reaches the newer,
        // a second pass moves past the older.
        {"second pass", std::nullopt, {At(1024, 738 - h), At(1024, 738)}, {1024, 738 - 2 * h}},
        {"dragged elsewhere", PopupPoint{500, 400}, {At(1024, 738)}, {500, 400}},
        {"stacks up from the kept place", PopupPoint{500, 400}, {At(500, 400), At(1024, 738)}, {500, 400 - h}},
        {"partial overlap still moves", std::nullopt, {At(1024 - 300, 738 - 30)}, {1024, 738 - 30 - h}},
        {"touching edge is no overlap", std::nullopt, {At(1024 - 329, 738)}, CORNER},
        {"a taller popup", std::nullopt, {At(1024, 738, {329, 120})}, {1024, 738 - 120}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlacePopup(c.kept, CORNER, SIZE, c.open), c.expected) << c.name;
}

TEST(PopupPlacement, ManyOpenPopupsEndInOnePlaceAboveAll)
{
    std::vector<OpenPopup> open;
    for (int i = 0; i < 30; ++i) {
        const PopupPoint p = PlacePopup(std::nullopt, CORNER, SIZE, open);
        // The last bottom edge is 738 - 29 * 74 = -1408, far above the screen: the stack has no
        // upper limit and does not wrap.
        EXPECT_EQ(p, (PopupPoint{1024, 738 - i * SIZE.height}));
        open.insert(open.begin(), At(p.x, p.y));   // worst order: newest first
    }
}

TEST(PopupQueue, EveryRequestKeepsItsOwnTextsInOrder)
{
    PopupQueue q;
    // Both are pushed before anything is taken, so texts kept in one shared place would show here
    // as the second pair twice.
    q.Push("GSM Auto Dialing... ", "ATD0912345678");
    q.Push("GSM connection... ", "Hangup !");
    const auto all = q.TakeAll();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].text, "ATD0912345678");
    EXPECT_EQ(all[1].title, "GSM connection... ");
    EXPECT_TRUE(q.TakeAll().empty());
}

TEST(PopupQueue, BoundedAndSafeAcrossThreads)
{
    PopupQueue q;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&q, t] {
            for (int i = 0; i < 30; ++i) q.Push("t" + std::to_string(t), std::to_string(i));
        });
    for (auto& th : threads) th.join();
    // Nothing is taken until the threads have ended, so the queue fills up and the rest of the 120
    // pushes are refused. Kept and dropped must add up to 120; a push lost between threads would
    // break the sum.
    EXPECT_EQ(q.TakeAll().size(), POPUP_QUEUE_MAX);
    EXPECT_EQ(q.Dropped(), 4u * 30u - POPUP_QUEUE_MAX);
}

TEST(WebAddress, OnlyHttpAndHttpsWithAHost)
{
    struct Case {
        const char* address;
        bool ok;
    };
    // The scheme may be in capitals, but nothing is trimmed or repaired: a blank or line end
    // anywhere refuses the address, as does a missing host.
    const Case cases[] = {
        {"http://www.example.com", true},     {"https://www.example.com/support?x=1", true},
        {"HTTPS://Example.COM", true},       {"http://10.0.0.1:8080/", true},
        {"", false},                          {"www.example.com", false},
        {"file:///etc/passwd", false},        {"javascript:alert(1)", false},
        {"ftp://example.com", false},         {"http://", false},
        {"https:///path", false},             {"http:/example.com", false},
        {" http://example.com", false},       {"http://example.com/a b", false},
        {"http://example.com/\n", false},     {"mailto:x@example.com", false},
        {"/usr/bin/xterm", false},            {"smb://server/share", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsOpenableWebAddress(c.address), c.ok) << c.address;
}
