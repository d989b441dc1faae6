// The connection view's tree from the node table, ControllerName.txt and the replies, and what
// it decides to ask: each level highest node first, the images by state, the bounds of a 318.

#include "server/tools/connection/NodeOnlineTree.h"

#include "protocol/ControllerRequest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// "text:image[children]" for a whole tree.
std::string Render(const NodeTreeItem& item)
{
    std::string s = item.text + ":" + std::to_string(item.image);
    if (item.children.empty()) return s;
    s += "[";
    for (std::size_t k = 0; k < item.children.size(); ++k) s += (k ? "," : "") + Render(item.children[k]);
    return s + "]";
}

NodeOnlineSnapshot Snapshot(std::int32_t form, std::vector<int> polled)
{
    NodeOnlineSnapshot s;
    s.networkForm = form;
    for (int n : polled) s.polled[static_cast<std::size_t>(n)] = true;
    return s;
}

NodeReply Data(std::vector<std::uint8_t> data, std::uint8_t code = RSP_DATA) { return {code, std::move(data)}; }

// A configuration reply with these bounds (15 bytes).
NodeReply Config(std::uint8_t d, std::uint8_t a, std::uint8_t o, std::uint8_t r)
{
    std::vector<std::uint8_t> c(15, 0);
    c[2] = d;
    c[4] = a;
    c[5] = o;
    c[6] = r;
    return Data(c);
}

// Status blocks: sub-node i in `states`, 0x83 elsewhere.
std::array<MaybeReply, 2> Status(const std::map<int, std::uint8_t>& states)
{
    std::array<MaybeReply, 2> blocks;
    for (int b = 0; b < 2; ++b) {
        std::vector<std::uint8_t> d(128, 0x83);
        for (const auto& [i, s] : states)
            if (i / 128 == b) d[static_cast<std::size_t>(i % 128)] = s;
        blocks[static_cast<std::size_t>(b)] = Data(d);
    }
    return blocks;
}

// A 537HL reply with these units present, each in its state.
NodeReply Units(const std::map<int, std::uint8_t>& units)
{
    std::vector<std::uint8_t> d(3 + 16, 0);
    for (const auto& [u, s] : units) {
        d[u <= 8 ? 1 : 2] |= static_cast<std::uint8_t>(1u << ((u - 1) % 8));
        d[static_cast<std::size_t>(2 + u)] = s;
    }
    return Data(d);
}

std::string Tree(const NodeOnlineSnapshot& s, const NodeOnlineReplies& r = {}, const std::vector<std::string>& names = {})
{
    return Render(BuildNodeTree(s, names, r, "ROOT"));
}

} // namespace

TEST(NodeOnlineTree, NodesByFormHighestFirst)
{
    struct Case {
        const char* what;
        std::int32_t form;
        std::vector<int> polled;
        std::int32_t type;
        std::vector<std::string> names;
        const char* tree;
    };
    const Case cases[] = {
        {"form 2", 2, {3, 7}, 0, {}, "ROOT:0[316(07):1,316(03):1]"},
        {"form 3", 3, {3}, 0, {}, "ROOT:0[316N(03):1]"},
        {"form 0, default name", 0, {9}, 0, {}, "ROOT:0[KP-318E(09):1]"},
        {"form 0, the file's name", 0, {9}, 0, {"MY-318", "x"}, "ROOT:0[MY-318(09):1]"},
        {"form 1, type 0", 1, {12}, 0, {}, "ROOT:0[537E(012):1]"},
        {"form 1, type 17 missing from a short file", 1, {4}, 17, {"a", "b", "c", "d", "e", "MODEL"}, "ROOT:0[643EF V9(004):1]"},
        {"form 1, type 0 from the file", 1, {4}, 0, {"a", "b", "c", "d", "e", "MODEL"}, "ROOT:0[MODEL(004):1]"},
        {"form 1, type 18", 1, {4}, 18, {}, "ROOT:0[---(004):1]"},
        {"form 1, type -1", 1, {4}, -1, {}, "ROOT:0[---(004):1]"},
        {"a form outside 0..3", 7, {4}, 0, {}, "ROOT:0[---(004):1]"},
        {"nothing polled", 1, {}, 0, {}, "ROOT:0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NodeOnlineSnapshot s = Snapshot(c.form, c.polled);
        for (int n : c.polled) s.nodeType[static_cast<std::size_t>(n)] = c.type;
        EXPECT_EQ(Tree(s, {}, c.names), c.tree);
    }
}

// Form 1: units under controllers of types 0..4 and 13 that are not failing, highest first;
// a unit's state 0x80 shows the red X; an unpolled node is not listed though it answered.
TEST(NodeOnlineTree, HlUnitsOfDirectControllers)
{
    NodeOnlineSnapshot s = Snapshot(1, {2, 4, 5});
    s.nodeType[2] = 2;
    s.failCount[2] = 1;
    s.nodeType[4] = 13;
    s.nodeType[5] = 5;
    s.nodeType[6] = 0;   // not polled
    EXPECT_FALSE(AsksHlUnits(s, 2));   // failing
    EXPECT_TRUE(AsksHlUnits(s, 4));
    EXPECT_FALSE(AsksHlUnits(s, 5));   // type 5
    for (std::int32_t t : {0, 4, 13}) {
        s.nodeType[7] = t;
        EXPECT_TRUE(AsksHlUnits(s, 7)) << t;
    }
    for (std::int32_t t : {-1, 5, 12, 14, 18}) {
        s.nodeType[7] = t;
        EXPECT_FALSE(AsksHlUnits(s, 7)) << t;
    }
    NodeOnlineReplies r;
    r.hlUnits[4] = Units({{1, 0}, {10, 0x80}, {12, 0x42}});
    r.hlUnits[6] = Units({{1, 0}});
    EXPECT_EQ(Tree(s, r), "ROOT:0[643EF 1920(005):1,546E V3/i(004):1[537HL(12):3,537HL(10):2,537HL(01):1],546E  5K(002):2]");

    // Units 1 and 10: 537HL(10) above 537HL(01); 0x83 and 0x87 are red too.
    r.hlUnits[4] = Units({{1, 0x83}, {10, 0x87}});
    EXPECT_EQ(Render(BuildNodeTree(s, {}, r, "ROOT").children[1]), "546E V3/i(004):1[537HL(10):2,537HL(01):2]");
    // No reply, another code, or a unit whose state did not come: no item.
    for (const MaybeReply& bad : {MaybeReply{}, MaybeReply{Data(Units({{1, 0}}).data, RSP_ACK)},
                                  MaybeReply{Data({0, 0x01, 0x00})}}) {
        r.hlUnits[4] = bad;
        EXPECT_EQ(Render(BuildNodeTree(s, {}, r, "ROOT").children[1]), "546E V3/i(004):1");
    }
    r.hlUnits[4] = Data({0, 0x03, 0x00, 0x00});   // unit 1's state came, unit 2's did not
    EXPECT_EQ(Render(BuildNodeTree(s, {}, r, "ROOT").children[1]), "546E V3/i(004):1[537HL(01):1]");
}

// Form 0: a 318 named D = 2, A = 3, O = 5, R = 8 with 316 readers lists 8 down to 1; a sub-node
// state 0x80 is a question mark, 0x83 red; a failing 318 has no children.
TEST(NodeOnlineTree, SubNodesOfA318)
{
    NodeOnlineSnapshot s = Snapshot(0, {9, 11});
    s.readerType[9] = 2;
    s.failCount[11] = 3;
    NodeOnlineReplies r;
    r.mcu[9].config = Config(2, 3, 5, 8);
    r.mcu[9].status = Status({{1, 0}, {2, 0x80}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0x83}, {8, 0x01}});
    r.mcu[11].config = Config(1, 0, 0, 0);   // failing: never asked, never shown
    EXPECT_EQ(Tree(s, r), "ROOT:0[KP-318E(11):2,KP-318E(09):1[316(008):3,316(007):2,316(006):1,RCU_AO(005):1,"
                          "RCU_AO(004):1,RCU_AI(003):1,RCU_DIO(002):3,RCU_DIO(001):1]]");
    for (std::uint8_t kind : {1, 3, 0, 4}) {
        s.readerType[9] = kind;
        const std::string names[] = {"?[006)", "537E(006)", "316(006)", "316N(006)", "?[006)"};
        EXPECT_EQ(BuildNodeTree(s, {}, r, "ROOT").children[1].children[2].text, names[kind]) << int(kind);
    }
}

// 537E readers: units asked only of on-line sub-nodes with lastRcu < i <= R (at i = lastRcu
// sits an RCU module), and shown under them.
TEST(NodeOnlineTree, UnitsOf537eReadersBehindA318)
{
    const auto bounds = *BoundsFrom(Config(2, 0, 3, 6));
    const SubNodeStates states = StatesFrom(Status({{3, 0}, {4, 0}, {5, 0x83}, {6, 0}, {7, 0}}));
    EXPECT_EQ(HlSubNodes(bounds, states, 1), (std::vector<int>{4, 6}));
    EXPECT_TRUE(HlSubNodes(bounds, states, 2).empty());
    EXPECT_TRUE(HlSubNodes(bounds, StatesFrom({}), 1).empty());

    NodeOnlineSnapshot s = Snapshot(0, {9});
    s.readerType[9] = 1;
    NodeOnlineReplies r;
    r.mcu[9].config = Config(2, 0, 3, 6);
    r.mcu[9].status = Status({{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0x83}, {6, 0}});
    r.mcu[9].hlUnits[4] = Units({{2, 0}});
    r.mcu[9].hlUnits[6] = Units({{1, 0}, {16, 0x80}});
    EXPECT_EQ(Tree(s, r), "ROOT:0[KP-318E(09):1[537E(006):1[537HL(16):2,537HL(01):1],537E(005):2,"
                          "537E(004):1[537HL(02):1],RCU_AO(003):1,RCU_DIO(002):1,RCU_DIO(001):1]]");
}

// What a 318 shows when its replies fall short: no configuration data (or fewer than 7 bytes)
// gives no children; a status block short of 128 states, or none, leaves its sub-nodes unknown
// and asks no units; the reply codes are not examined.
TEST(NodeOnlineTree, ShortRepliesOfA318)
{
    EXPECT_FALSE(BoundsFrom(std::nullopt));
    EXPECT_FALSE(BoundsFrom(Data({0, 1, 2, 0, 4, 5})));
    EXPECT_FALSE(BoundsFrom(Data({}, RSP_DATA)));
    ASSERT_TRUE(BoundsFrom(Data({0, 1, 2, 0, 4, 5, 6}, RSP_ERROR)));
    EXPECT_EQ(BoundsFrom(Data({0, 1, 2, 0, 4, 5, 6}))->Last(), 6);

    NodeOnlineSnapshot s = Snapshot(0, {9});
    s.readerType[9] = 1;
    NodeOnlineReplies r;
    r.mcu[9].config = Data({0, 1, 2});
    EXPECT_EQ(Tree(s, r), "ROOT:0[KP-318E(09):1]");

    r.mcu[9].config = Config(1, 0, 0, 2);
    r.mcu[9].status = Status({{1, 0}, {2, 0}});
    r.mcu[9].status[0]->data.pop_back();   // 127 states
    r.mcu[9].status[0]->code = RSP_ERROR;
    const SubNodeStates states = StatesFrom(r.mcu[9].status);
    EXPECT_FALSE(states[1]);
    EXPECT_EQ(states[128], std::optional<std::uint8_t>(0x83));
    EXPECT_TRUE(HlSubNodes(*BoundsFrom(r.mcu[9].config), states, 1).empty());
    EXPECT_EQ(Tree(s, r), "ROOT:0[KP-318E(09):1[537E(002):3,RCU_DIO(001):3]]");
    r.mcu[9].status = {};
    EXPECT_EQ(Tree(s, r), "ROOT:0[KP-318E(09):1[537E(002):3,RCU_DIO(001):3]]");

    // Sub-nodes past 127 take their state from the second block.
    r.mcu[9].config = Config(0, 0, 0, 129);
    r.mcu[9].status = Status({{128, 0}, {129, 0x80}});
    const auto subs = BuildNodeTree(s, {}, r, "ROOT").children[0].children;
    ASSERT_EQ(subs.size(), 129u);
    EXPECT_EQ(Render(subs[0]), "537E(129):3");
    EXPECT_EQ(Render(subs[1]), "537E(128):1");
}
