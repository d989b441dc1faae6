// CNodeOnline over a scripted link: the requests byte for byte (per 318 its configuration, two
// status blocks and the units of the 537E readers it names; direct controllers' units), none
// after a configuration that brought no data, none after a cancel; the bar over the nodes.

#include "server/tools/connection/CNodeOnline.h"

#include "tests/support/RecordingDialogHost.h"
#include "tests/support/ScriptedLink.h"
#include "tests/support/McuTestSupport.h"

#include <gtest/gtest.h>

using mcutest::Repeat;
using mcutest::Reply;
using testsupport::ScriptedLink;

namespace {

// A relayed reply: [LEN][inner LEN][DID][code][data].
std::string Relayed(std::uint8_t node, std::uint8_t code, const std::string& dataHex)
{
    const auto inner = testsupport::FromHex(Reply(node, code, dataHex));
    std::vector<std::uint8_t> r = {static_cast<std::uint8_t>(inner.size() + 3)};
    r.insert(r.end(), inner.begin(), inner.end());
    return testsupport::ToHex(r);
}

std::string Config(unsigned d, unsigned a, unsigned o, unsigned r)
{
    using mcutest::Byte;
    return "09 01 " + Byte(d) + " 00 " + Byte(a) + " " + Byte(o) + " " + Byte(r) + " " + Repeat(0, 6) + " 73 F3";
}

NodeOnlineSnapshot Snapshot(std::int32_t form, std::vector<int> polled)
{
    NodeOnlineSnapshot s;
    s.networkForm = form;
    for (int n : polled) s.polled[static_cast<std::size_t>(n)] = true;
    return s;
}

struct NodeOnlineFixture : ::testing::Test {
    ScriptedLink script;
    RecordingDialogHost host;
};

} // namespace

// A 318 with readers of kind 537E: sub-nodes 2 and 3 are readers (lastRcu 1, R 3); 3 is
// failing, so only 2 is asked for its units, relayed (outer length 5). A failing 318 is not
// asked at all.
TEST_F(NodeOnlineFixture, A318IsAskedForItsBoundsStatesAndReaderUnits)
{
    NodeOnlineSnapshot s = Snapshot(0, {9, 11});
    s.readerType[9] = 1;
    s.failCount[11] = 1;
    script.Expect("02 09 26", Reply(9, 0x03, Config(1, 0, 1, 3)))
        .Expect("04 09 27 00 80", Reply(9, 0x03, "00 00 00 83 " + Repeat(0x83, 124)))
        .Expect("04 09 27 80 80", Reply(9, 0x03, Repeat(0x83, 128)))
        .Expect("05 09 47 02 02 15", Relayed(2, 0x03, "00 01 00 00 " + Repeat(0, 15)));
    CNodeOnline logic(script, host, s, {}, "ROOT");
    std::vector<std::pair<int, int>> bar;
    logic.Progress().sink = [&](int v, int m) { bar.emplace_back(v, m); };
    logic.OnInitDialog();
    EXPECT_TRUE(script.Done());
    EXPECT_LE(script.log.size(), 3u + 3u - 1u);
    ASSERT_TRUE(logic.Built());
    const NodeTreeItem& root = logic.Tree();
    ASSERT_EQ(root.children.size(), 2u);
    EXPECT_EQ(root.children[0].text, "KP-318E(11)");
    EXPECT_TRUE(root.children[0].children.empty());
    const auto& subs = root.children[1].children;
    ASSERT_EQ(subs.size(), 3u);
    EXPECT_EQ(subs[0].text, "537E(003)");
    EXPECT_EQ(subs[0].image, NODE_IMAGE_FAILING);
    EXPECT_EQ(subs[1].text, "537E(002)");
    ASSERT_EQ(subs[1].children.size(), 1u);
    EXPECT_EQ(subs[1].children[0].text, "537HL(01)");
    EXPECT_EQ(subs[2].text, "RCU_DIO(001)");
    EXPECT_EQ(bar, (std::vector<std::pair<int, int>>{{0, 2}, {1, 2}, {2, 2}}));
    EXPECT_TRUE(host.messages.empty());
}

// The units of every reader lastRcu < i <= R on line: 3 + R - lastRcu requests at most.
TEST_F(NodeOnlineFixture, EveryReaderPastTheRcusIsAsked)
{
    NodeOnlineSnapshot s = Snapshot(0, {9});
    s.readerType[9] = 1;
    script.Expect("02 09 26", Reply(9, 0x03, Config(2, 0, 0, 5)))
        .Expect("04 09 27 00 80", Reply(9, 0x03, Repeat(0, 128)))
        .Expect("04 09 27 80 80", Reply(9, 0x03, Repeat(0, 128)));
    for (int i = 3; i <= 5; ++i) script.Expect("05 09 47 02 " + mcutest::Byte(i) + " 15");   // silence
    CNodeOnline logic(script, host, s, {}, "ROOT");
    logic.OnInitDialog();
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(script.log.size(), 3u + 5u - 2u);
    EXPECT_EQ(logic.Tree().children[0].children.size(), 5u);
}

// No configuration data (no reply, or a reply short of byte 6): nothing more is asked of that
// 318, and it has no children; the next 318 is still asked. Status blocks that bring no reply
// leave the sub-nodes unknown and ask no units.
TEST_F(NodeOnlineFixture, A318WithoutBoundsIsAskedNothingMore)
{
    NodeOnlineSnapshot s = Snapshot(0, {3, 9, 12});
    for (int n : {3, 9, 12}) s.readerType[static_cast<std::size_t>(n)] = 1;
    script.Expect("02 03 26")
        .Expect("02 09 26", Reply(9, 0x03, "09 01 02 00 04 05"))
        .Expect("02 0C 26", Reply(12, 0x02, Config(0, 0, 0, 2)))
        .Expect("04 0C 27 00 80")
        .Expect("04 0C 27 80 80", Reply(12, 0x03, Repeat(0, 127)));
    CNodeOnline logic(script, host, s, {}, "ROOT");
    logic.OnInitDialog();
    EXPECT_TRUE(script.Done());
    const auto& nodes = logic.Tree().children;
    ASSERT_EQ(nodes.size(), 3u);
    ASSERT_EQ(nodes[0].children.size(), 2u);
    EXPECT_EQ(nodes[0].children[0].image, NODE_IMAGE_OTHER);
    EXPECT_TRUE(nodes[1].children.empty());
    EXPECT_TRUE(nodes[2].children.empty());
    EXPECT_TRUE(host.messages.empty());
}

// Form 1: only controllers of types 0..4 and 13 that are not failing, direct; forms 2 and 3
// ask nothing.
TEST_F(NodeOnlineFixture, DirectControllersAreAskedForTheirUnits)
{
    NodeOnlineSnapshot s = Snapshot(1, {1, 4, 5, 6});
    s.nodeType[1] = 0;
    s.nodeType[4] = 13;
    s.nodeType[5] = 5;
    s.nodeType[6] = 2;
    s.failCount[6] = 2;
    script.Expect("02 01 15", Reply(1, 0x03, "00 00 00 " + Repeat(0, 16)))
        .Expect("02 04 15", Reply(4, 0x03, "00 01 02 00 " + Repeat(0, 8) + " 83 " + Repeat(0, 6)));
    CNodeOnline logic(script, host, s, {}, "ROOT");
    logic.OnInitDialog();
    EXPECT_TRUE(script.Done());
    const auto& node4 = logic.Tree().children[2];
    EXPECT_EQ(node4.text, "546E V3/i(004)");
    ASSERT_EQ(node4.children.size(), 2u);
    EXPECT_EQ(node4.children[0].text, "537HL(10)");
    EXPECT_EQ(node4.children[0].image, NODE_IMAGE_FAILING);
    EXPECT_EQ(node4.children[1].text, "537HL(01)");

    for (std::int32_t form : {2, 3}) {
        ScriptedLink none;
        NodeOnlineSnapshot other = s;
        other.networkForm = form;
        CNodeOnline view(none, host, other, {}, "ROOT");
        view.OnInitDialog();
        EXPECT_TRUE(none.log.empty()) << form;
        EXPECT_EQ(view.Tree().children.size(), 4u);
    }
}

// A cancel stops the build after the request in flight: nothing more is sent, no tree.
TEST_F(NodeOnlineFixture, CancelStopsAfterTheRequestInFlight)
{
    class CancellingLink final : public RequestLink {
    public:
        CancellingLink(RequestLink& inner, std::size_t at) : inner_(inner), at_(at) {}
        CNodeOnline* logic = nullptr;
        int Transact(std::size_t len, std::span<std::uint8_t, REQUEST_BUFFER_SIZE> request,
                     std::span<std::uint8_t, REQUEST_BUFFER_SIZE> reply) override
        {
            if (++sent_ == at_) logic->Cancel();   // while this request is in flight
            return inner_.Transact(len, request, reply);
        }

    private:
        RequestLink& inner_;
        std::size_t at_;
        std::size_t sent_ = 0;
    };
    NodeOnlineSnapshot s = Snapshot(0, {9, 10});
    script.Expect("02 09 26", Reply(9, 0x03, Config(1, 0, 0, 1)))
        .Expect("04 09 27 00 80", Reply(9, 0x03, Repeat(0, 128)));
    CancellingLink link(script, 2);
    CNodeOnline logic(link, host, s, {}, "ROOT");
    link.logic = &logic;
    logic.OnInitDialog();
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(script.log.size(), 2u);
    EXPECT_FALSE(logic.Built());
}
