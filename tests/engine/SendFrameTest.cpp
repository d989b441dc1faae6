// SendFrame's choice of road, its broadcast rules and the serial and modem road, on fake roads.

#include "protocol/CommandCodes.h"
#include "tests/engine/CMcuSioTestPeer.h"
#include "tests/engine/LinkRig.h"

#include <gtest/gtest.h>

using linkfakes::LinkRig;
using linkfakes::ReplyFrame;
using testsupport::FromHex;
using testsupport::ToHex;
using namespace std::chrono_literals;

namespace {

using IconStates = std::vector<std::pair<int, LinkState>>;

constexpr std::uint32_t Ip(unsigned a, unsigned b, unsigned c, unsigned d)
{
    return (a << 24) | (b << 16) | (c << 8) | d;
}

// Gives the bytes that reach a road for a payload: the whole frame plus one 0x00 trailer. "01 25"
// becomes "7E 04 01 25 DB 01 00", where LEN is 2 + 2, XOR is FF ^ 01 ^ 25 = DB, and SUM is the low
// byte of 01 + 25 + DB = 101.
std::string Framed(const std::string& bodyHex)
{
    const auto f = ReplyFrame(bodyHex);
    return ToHex(f) + " 00";
}

} // namespace

TEST(SendFrame, SerialRoadGolden)
{
    LinkRig rig;
    ASSERT_EQ(rig.Open("COM1"), 1);
    auto* line = rig.Line();
    // Drops what opening the port recorded, so that the exact call list below covers this one
    // send.
    line->calls.clear();
    line->replies.push_back(ReplyFrame("01 01"));
    // With the buffer full of 0xAA, the two zeros expected after the checksums can only have been
    // written by the send.
    std::memset(rig.sio->TransmitBuffer(), 0xAA, 16);

    EXPECT_EQ(rig.Send("01 25"), 1);

    // n + 5 bytes: 0x7E, LEN, payload, XOR, SUM, one 0x00; the second 0x00 stays behind.
    ASSERT_EQ(line->writes.size(), 1u);
    EXPECT_EQ(ToHex(line->writes[0]), "7E 04 01 25 DB 01 00");
    EXPECT_EQ(ToHex(rig.sio->TransmitBuffer(), 8), "7E 04 01 25 DB 01 00 00");
    EXPECT_EQ(line->writeLimits[0], 6000ms);
    // The order matters as much as the calls: RTS is raised before the write, and the error state
    // and buffers are cleaned up after the reply is read.
    EXPECT_EQ(line->calls,
              (std::vector<std::string>{"RTS 1", "Write", "Read 250", "ClearError", "Purge"}));
    EXPECT_EQ(rig.sleeper->waits, (std::vector<std::chrono::milliseconds>{2ms}));
    EXPECT_EQ(rig.Rx(7), "7E 04 01 01 FF 01 00");
    // The serial road is expected to show Sending twice for one frame; the TCP/IP road shows it
    // once. LinkState moves along with the icons here and ends at Good.
    EXPECT_EQ(rig.indicator->shown, (IconStates{{IDI_LINK_SENDING, LinkState::Sending}, {IDI_LINK_SENDING, LinkState::Sending},
                                                {IDI_LINK_WAITING, LinkState::Waiting}, {IDI_LINK_OK, LinkState::Good}}));
    EXPECT_EQ(rig.sio->CurrentLinkState(), LinkState::Good);
    EXPECT_EQ(rig.sio->ConsecutiveFailures(), 0);
}

TEST(SendFrame, PayloadLengthLimits)
{
    LinkRig rig;
    ASSERT_EQ(rig.Open("COM1"), 1);
    auto* line = rig.Line();
    // A payload needs at least two bytes, and 254 would need LEN 256, which does not fit in a
    // byte. The large values catch a check made on a truncated length: 300 + 2 is 0x12E, whose low
    // byte 2E would pass for a valid LEN.
    for (std::size_t n : {0u, 1u, 254u, 300u, 9000u}) {
        EXPECT_EQ(rig.sio->SendFrame(n), 0) << n;
    }
    // The refusal comes before any road or icon is touched.
    EXPECT_TRUE(line->writes.empty());
    EXPECT_TRUE(rig.indicator->shown.empty());

    // 253 is the longest payload: LEN 255.
    std::memset(rig.sio->TransmitBuffer() + 2, 0x11, 253);
    // No reply is queued, so the result is left unchecked; only the written bytes matter. They
    // number 253 + 5 = 258.
    rig.sio->SendFrame(253);
    ASSERT_EQ(line->writes.size(), 1u);
    EXPECT_EQ(line->writes[0].size(), 258u);
    EXPECT_EQ(line->writes[0][1], 255);
}

TEST(SendFrame, RefusedRepliesCountFailures)
{
    LinkRig rig;
    ASSERT_EQ(rig.Open("COM1"), 1);
    auto* line = rig.Line();
    // The good frame is 7E 04 01 01 FF 01. Index 0 is the start byte, 4 the XOR and 5 the SUM, and
    // each variant below changes one spot of it.
    const auto good = ReplyFrame("01 01");
    auto extra = good;
    extra.push_back(0xFF);
    auto badXor = good;
    badXor[4] ^= 0x01;
    auto badSum = good;
    badSum[5] ^= 0x01;
    auto noStart = good;
    noStart[0] = 0x7F;
    // The last two entries are a frame short of its final byte and a reply with no bytes at all.
    // The line hands the replies out in this order, one for each send of the loop.
    const std::vector<std::vector<std::uint8_t>> bad = {
        extra, badXor, badSum, noStart, {good.begin(), good.end() - 1}, {}};
    for (const auto& reply : bad) line->replies.push_back(reply);

    for (std::size_t i = 0; i < bad.size(); ++i) {
        // Emptied before each send so that the last icon checked below cannot be left over from
        // the previous round.
        rig.indicator->shown.clear();
        EXPECT_EQ(rig.Send("01 25"), 0) << i;
        EXPECT_EQ(rig.sio->CurrentLinkState(), LinkState::Failed);
        EXPECT_EQ(rig.sio->ConsecutiveFailures(), static_cast<int>(i + 1));
        EXPECT_EQ(rig.indicator->shown.back(), (std::pair<int, LinkState>{IDI_LINK_ERROR, LinkState::Failed}));
    }
    // A read that fails outright counts like a refused reply: six bad replies and this one make 7.
    line->readFails = true;
    EXPECT_EQ(rig.Send("01 25"), 0);
    EXPECT_EQ(rig.sio->ConsecutiveFailures(), 7);
    // The line is cleaned up after every read, good or not.
    EXPECT_EQ(line->Count("Purge"), 1 + 7);

    line->readFails = false;
    line->replies.push_back(good);
    // A single good reply sets the count back to 0, whatever it had reached.
    EXPECT_EQ(rig.Send("01 25"), 1);
    EXPECT_EQ(rig.sio->ConsecutiveFailures(), 0);
}

TEST(SendFrame, SerialWriteFailure)
{
    LinkRig rig;
    ASSERT_EQ(rig.Open("COM1"), 1);
    auto* line = rig.Line();
    line->calls.clear();
    line->writeFails = true;
    EXPECT_EQ(rig.Send("01 25"), 0);
    // No read; the error state is cleared; failure count and icon are left as they were.
    EXPECT_EQ(line->Count("Read 250"), 0);
    EXPECT_EQ(line->Count("ClearError"), 1);
    EXPECT_EQ(rig.sio->ConsecutiveFailures(), 0);
    EXPECT_EQ(rig.indicator->Icons(), (std::vector<int>{IDI_LINK_SENDING, IDI_LINK_SENDING}));
    // LinkState is already Waiting although the waiting icon was never shown. A caller has to take
    // a failed write from the result 0, as neither the state nor the failure count tells of it.
    EXPECT_EQ(rig.sio->CurrentLinkState(), LinkState::Waiting);
}

TEST(SendFrame, ModemRoad)
{
    LinkRig rig("Hayes Accura");
    ASSERT_EQ(rig.Open("", {}), 1);
    ASSERT_EQ(rig.sio->LinkMode(), LINK_MODEM);
    auto& modem = *rig.modem;

    // No call: nothing is written.
    EXPECT_EQ(rig.Send("01 25"), 0);
    EXPECT_TRUE(modem.log->writes.empty());

    modem.connected = true;
    // The reply is queued only now, after the send without a call, which must not use one up.
    modem.log->replies.push_back(ReplyFrame("01 01"));
    EXPECT_EQ(rig.Send("01 25"), 1);
    ASSERT_EQ(modem.log->writes.size(), 1u);
    EXPECT_EQ(ToHex(modem.log->writes[0]), "7E 04 01 25 DB 01 00");
    EXPECT_EQ(modem.log->Count("RTS 1"), 0) << "RTS is the serial port's";
    // The modem road adds a wait of 150 ms to the 2 ms that the serial road has. The list covers
    // both sends made so far.
    EXPECT_EQ(rig.sleeper->waits, (std::vector<std::chrono::milliseconds>{2ms, 150ms}));

    // More than 20 failures in a row hand over to the modem's write-failure handling, again at
    // every further failure.
    for (int i = 1; i <= 22; ++i) {
        // No replies are queued any more, so each send fails. The good reply above left the count
        // at 0, so the 20th failure still gives no hand-over, the 21st gives the first and the
        // 22nd the second.
        EXPECT_EQ(rig.Send("01 25"), 0);
        EXPECT_EQ(modem.writeFailures, i > 20 ? i - 20 : 0) << i;
    }

    modem.log->writeFails = true;
    // A failed write goes to the same handling at once, without waiting for a row of failures. The
    // row is already past 20 here, and still one send makes one call, not two.
    modem.writeFailures = 0;
    EXPECT_EQ(rig.Send("01 25"), 0);
    EXPECT_EQ(modem.writeFailures, 1);
}

TEST(SendFrame, GsmNodeTakesItsOwnRoadInEveryMode)
{
    // One way to open the link, with the mode it must lead to.
    struct Mode {
        std::optional<std::string> port;
        std::set<std::string> openable;
        std::string modem;
        std::int32_t mode;
    };
    const Mode modes[] = {{"COM1", {"COM1"}, "", LINK_SERIAL},
                          {"", {}, "Hayes Accura", LINK_MODEM},
                          {"SERV", {}, "", LINK_VIA_SERVER},
                          {"COM7", {}, "", LINK_TCPIP_ONLY}};
    for (const auto& m : modes) {
        LinkRig rig(m.modem);
        ASSERT_EQ(rig.Open(m.port, m.openable), 1);
        ASSERT_EQ(rig.sio->LinkMode(), m.mode);
        // Each rival road is made usable: the modem has a call, and node 9 also gets a TCP/IP
        // address below. A frame sent the wrong way would therefore leave a trace.
        rig.modem->connected = true;
        rig.gsm->nodes = {9};
        rig.gsm->reply = ReplyFrame("09 01");
        rig.TcpNode(9, Ip(10, 0, 0, 9), 4009);

        EXPECT_EQ(rig.Send("09 25"), 1) << m.mode;
        // In network form 0 a relay goes by its inner node number.
        rig.share->networkForm = NET_FORM_318E;
        // The GSM road's own result is what SendFrame returns, so 0 here must come back as 0.
        rig.gsm->result = 0;
        // The frame is addressed to node 2, which is no GSM node. The fourth payload byte, 09, is
        // the inner node number that picks the road.
        EXPECT_EQ(rig.Send("02 47 02 09 25"), 0) << m.mode;

        ASSERT_EQ(rig.gsm->calls.size(), 2u);
        EXPECT_EQ(rig.gsm->calls[0].first, 9);
        EXPECT_EQ(ToHex(rig.gsm->calls[0].second), "09 25") << "unframed";
        EXPECT_EQ(ToHex(rig.gsm->calls[1].second), "02 47 02 09 25");
        EXPECT_TRUE(rig.tcp->calls.empty());
        EXPECT_TRUE(rig.client->frames.empty());
        EXPECT_TRUE(rig.modem->log->writes.empty());
        // There is a line to check only in the mode that opened a serial port; in the others the
        // pointer is null.
        if (auto* line = rig.Line()) {
            EXPECT_TRUE(line->writes.empty());
        }
    }
}

TEST(SendFrame, ViaServerHandsEveryOtherFrameToTheRequestFile)
{
    LinkRig rig;
    ASSERT_EQ(rig.Open("SERV"), 1);
    // Node 4 has a TCP/IP address of its own, which must not matter in this mode.
    rig.TcpNode(4, Ip(10, 0, 0, 4), 4004);
    rig.client->reply = ReplyFrame("04 03 55");

    EXPECT_EQ(rig.Send("04 12"), 1);
    // A broadcast is not split up among the TCP/IP nodes here; it goes into the request file as
    // one frame with DID 255.
    EXPECT_EQ(rig.Send("FF 25"), 1);
    ASSERT_EQ(rig.client->frames.size(), 2u);
    EXPECT_EQ(ToHex(rig.client->frames[0]), Framed("04 12"));
    EXPECT_EQ(ToHex(rig.client->frames[1]), Framed("FF 25"));
    EXPECT_EQ(rig.Rx(7), ToHex(ReplyFrame("04 03 55")));
    EXPECT_TRUE(rig.tcp->calls.empty());

    rig.client->result = 0;
    EXPECT_EQ(rig.Send("01 25"), 0);
}

TEST(SendFrame, TcpIpNode)
{
    LinkRig rig;
    ASSERT_EQ(rig.Open("COM1"), 1);
    rig.TcpNode(4, Ip(192, 168, 1, 4), 4001);
    // Polled and of type 16. Its reply below names node 1, not 6.
    rig.TcpNode(6, Ip(192, 168, 1, 6), 4001, true, 16);
    rig.tcp->replies[Ip(192, 168, 1, 4)] = ReplyFrame("04 01");
    rig.tcp->replies[Ip(192, 168, 1, 6)] = ReplyFrame("01 01");

    EXPECT_EQ(rig.Send("04 25"), 1);
    ASSERT_EQ(rig.tcp->calls.size(), 1u);
    EXPECT_EQ(ToHex(rig.tcp->calls[0].frame), Framed("04 25"));
    EXPECT_EQ(rig.tcp->calls[0].address, Ip(192, 168, 1, 4));
    EXPECT_EQ(rig.tcp->calls[0].port, 4001);
    EXPECT_EQ(rig.tcp->calls[0].form, NET_FORM_5XX_6XXE);
    // On this road the OK icon appears while LinkState stays at Waiting; Good is reached on the
    // serial road. Code that needs the outcome of a TCP/IP send must use the result.
    EXPECT_EQ(rig.indicator->shown, (IconStates{{IDI_LINK_SENDING, LinkState::Sending}, {IDI_LINK_SENDING_TCP, LinkState::Waiting}, {IDI_LINK_OK, LinkState::Waiting}}));
    EXPECT_TRUE(rig.Line()->writes.empty());

    // A type-16 node's reply carries its own node number.
    EXPECT_EQ(rig.Send("06 25"), 1);
    // Index 2 is the first payload byte, after the start byte and LEN. The node answered with 01
    // there, and SendFrame put 6 in its place.
    EXPECT_EQ(rig.sio->ReceiveBuffer()[2], 6);

    rig.indicator->shown.clear();
    // With no reply on record for the address, the exchange fails.
    rig.tcp->replies.clear();
    EXPECT_EQ(rig.Send("04 25"), 0);
    EXPECT_EQ(rig.indicator->Icons(), (std::vector<int>{IDI_LINK_SENDING, IDI_LINK_SENDING_TCP, IDI_LINK_ERROR}));
    EXPECT_EQ(rig.sio->ConsecutiveFailures(), 0) << "counted on the serial and modem road only";
}

TEST(SendFrame, ScanCommandsToTcpIpNodeInForm0AreNotSent)
{
    LinkRig rig;
    ASSERT_EQ(rig.Open("COM1"), 1);
    rig.TcpNode(4, Ip(10, 0, 0, 4), 4004);
    // An answer is ready, so the 0 results below can come only from the refusal and not from a
    // silent node.
    rig.tcp->replies[Ip(10, 0, 0, 4)] = ReplyFrame("04 01");
    rig.share->networkForm = NET_FORM_318E;
    EXPECT_EQ(rig.Send("04 30"), 0);
    EXPECT_EQ(rig.Send("04 2F"), 0);
    EXPECT_TRUE(rig.tcp->calls.empty());
    // In form 1 the same byte is an ordinary command.
    rig.share->networkForm = NET_FORM_5XX_6XXE;
    EXPECT_EQ(rig.Send("04 30"), 1);
    EXPECT_EQ(rig.tcp->calls.size(), 1u);
}

TEST(SendFrame, TcpIpOnlyReachesNoOtherNode)
{
    LinkRig rig;
    ASSERT_EQ(rig.Open("COM7"), 1);
    EXPECT_EQ(rig.Send("01 25"), 0);
    EXPECT_TRUE(rig.tcp->calls.empty());
    // The name COM7 selects the mode by itself: no port was even tried, so this is not a fallback
    // after a failed open.
    EXPECT_TRUE(rig.opener->tried.empty());
}

TEST(SendFrame, BroadcastsForTheSerialLineOnly)
{
    // A network form together with a broadcast payload that must stay off TCP/IP in that form. In
    // the last case the broadcast is the inner node number FF of a relay to node 5.
    struct Case {
        std::int32_t form;
        const char* payload;
    };
    const Case cases[] = {{NET_FORM_318E, "FF 29"},
                          {NET_FORM_5XX_6XXE, "FF 12"},
                          {NET_FORM_2, "FF 12"},
                          {NET_FORM_318E, "05 47 02 FF 12"}};
    for (const auto& c : cases) {
        for (const char* port : {"COM1", "COM7"}) {
            LinkRig rig;
            ASSERT_EQ(rig.Open(port), 1);
            rig.share->networkForm = c.form;
            rig.TcpNode(4, Ip(10, 0, 0, 4), 4004);
            rig.tcp->replies[Ip(10, 0, 0, 4)] = ReplyFrame("04 01");
            // Both the node and the serial line have an answer ready, so the result shows which
            // road was taken, not who happened to reply.
            if (auto* line = rig.Line()) line->replies.push_back(ReplyFrame("01 03 00"));

            const int result = rig.Send(c.payload);
            EXPECT_TRUE(rig.tcp->calls.empty()) << c.payload;
            if (std::string(port) == "COM7") {
                // Without a serial line such a broadcast has nowhere to go, and the polled node 4
                // does not stand in for it.
                EXPECT_EQ(result, 0) << c.payload;
            } else {
                EXPECT_EQ(result, 1) << c.payload;
                ASSERT_EQ(rig.Line()->writes.size(), 1u);
                EXPECT_EQ(ToHex(rig.Line()->writes[0]), Framed(c.payload));
            }
        }
    }
}

TEST(SendFrame, ScanBroadcastInForm0IsNotSent)
{
    for (const char* payload : {"FF 2F", "FF 30"}) {
        LinkRig rig;
        ASSERT_EQ(rig.Open("COM1"), 1);
        rig.share->networkForm = NET_FORM_318E;
        rig.TcpNode(4, Ip(10, 0, 0, 4), 4004);
        // No serial reply is queued, so 0 alone would prove little; the empty call and write lists
        // show that nothing left on either road.
        EXPECT_EQ(rig.Send(payload), 0);
        EXPECT_TRUE(rig.tcp->calls.empty());
        EXPECT_TRUE(rig.Line()->writes.empty());
    }
}

// Node 3 answers, 4 is not polled, 6 is of type 16 and answers, 8 fails, 9 is a GSM node.
struct BroadcastRig : LinkRig {
    // Node 8 fails because it gets no reply entry. Node 9 has a TCP/IP address but is also listed
    // as a GSM node, which keeps it out of the broadcast.
    void Plan()
    {
        TcpNode(3, Ip(10, 0, 0, 3), 4003);
        TcpNode(4, Ip(10, 0, 0, 4), 4004, false);
        TcpNode(6, Ip(10, 0, 0, 6), 4006, true, 16);
        TcpNode(8, Ip(10, 0, 0, 8), 4008);
        TcpNode(9, Ip(10, 0, 0, 9), 4009);
        gsm->nodes = {9};
        tcp->replies[Ip(10, 0, 0, 3)] = ReplyFrame("03 03 33");
        tcp->replies[Ip(10, 0, 0, 6)] = ReplyFrame("01 03 66");
    }
};

TEST(SendFrame, BroadcastGoesToPolledTcpIpNodesThenTheSerialLine)
{
    BroadcastRig rig;
    ASSERT_EQ(rig.Open("COM1"), 1);
    rig.Plan();
    rig.Line()->replies.push_back(ReplyFrame("01 03 11"));

    EXPECT_EQ(rig.Send("FF 25"), 1) << "the serial line's result alone";

    // The nodes are visited in rising order: 3, 6 and 8. Node 4 is not polled and node 9 belongs
    // to the GSM road.
    ASSERT_EQ(rig.tcp->calls.size(), 3u);
    EXPECT_EQ(rig.tcp->calls[0].address, Ip(10, 0, 0, 3));
    EXPECT_EQ(rig.tcp->calls[1].address, Ip(10, 0, 0, 6));
    EXPECT_EQ(rig.tcp->calls[2].address, Ip(10, 0, 0, 8));
    EXPECT_EQ(rig.tcp->calls[2].port, 4008);
    EXPECT_EQ(ToHex(rig.tcp->calls[0].frame), Framed("FF 25"));
    // The type-16 node gets the frame re-addressed to DID 1 with its checksums; the others and
    // the serial line keep DID 255.
    EXPECT_EQ(ToHex(rig.tcp->calls[1].frame), Framed("01 25"));
    EXPECT_EQ(ToHex(rig.tcp->calls[2].frame), Framed("FF 25"));
    ASSERT_EQ(rig.Line()->writes.size(), 1u);
    EXPECT_EQ(ToHex(rig.Line()->writes[0]), Framed("FF 25"));
    // The serial reply replaces whatever the nodes left in the receive buffer.
    EXPECT_EQ(rig.Rx(7), ToHex(ReplyFrame("01 03 11")));

    EXPECT_EQ(rig.indicator->Icons(),
              (std::vector<int>{IDI_LINK_SENDING,                    // SendFrame
                                IDI_LINK_WAITING, IDI_LINK_OK,       // node 3
                                IDI_LINK_WAITING,                    // node 4, not polled
                                IDI_LINK_WAITING, IDI_LINK_OK,       // node 6
                                IDI_LINK_WAITING, IDI_LINK_ERROR,    // node 8
                                IDI_LINK_SENDING, IDI_LINK_WAITING, IDI_LINK_OK}));
    // Node and octets are padded to three digits, the port is not. The text outlives the good
    // serial exchange that follows the failed node.
    EXPECT_EQ(rig.sio->LastBroadcastError(), "Tx Error to: 008 IP: 010.000.000.008  Port: 4008");

    // The TCP/IP nodes' answers do not make up for a failed serial line.
    rig.tcp->replies[Ip(10, 0, 0, 8)] = ReplyFrame("08 01");
    // The one serial reply was used up by the first send, so the line fails now while nodes 3, 6
    // and 8 all answer.
    EXPECT_EQ(rig.Send("FF 25"), 0);
}

TEST(SendFrame, BroadcastInTcpIpOnly)
{
    {
        // No polled TCP/IP node: success, with an empty receive buffer.
        LinkRig rig;
        ASSERT_EQ(rig.Open("COM7"), 1);
        rig.TcpNode(4, Ip(10, 0, 0, 4), 4004, false);
        // Filled with 0x55 so that the zeros expected below must come from the send.
        std::memset(rig.sio->ReceiveBuffer(), 0x55, 300);
        EXPECT_EQ(rig.Send("FF 25"), 1);
        EXPECT_TRUE(rig.tcp->calls.empty());
        EXPECT_EQ(rig.Rx(8), "00 00 00 00 00 00 00 00");
        EXPECT_EQ(rig.sio->LastBroadcastError(), "");
    }
    {
        // The last good reply is kept, the type-16 node's named by its node number; a failed
        // node makes the result 0.
        BroadcastRig rig;
        ASSERT_EQ(rig.Open("COM7"), 1);
        rig.Plan();
        EXPECT_EQ(rig.Send("FF 25"), 0);
        auto expect = ReplyFrame("01 03 66");
        // Only the node number is replaced; XOR and SUM stay as the node computed them for 01. The
        // expected bytes are 7E 05 06 03 66 9B 05, so checking this buffer's checksums again would
        // fail.
        expect[2] = 6;
        EXPECT_EQ(rig.Rx(expect.size() + 1), ToHex(expect) + " 00");

        rig.tcp->replies[Ip(10, 0, 0, 8)] = ReplyFrame("08 03 88");
        EXPECT_EQ(rig.Send("FF 25"), 1);
        // Node 8 comes last in the round, so its reply takes the place of node 6's.
        EXPECT_EQ(rig.Rx(7), ToHex(ReplyFrame("08 03 88")));
    }
    {
        // Nobody answers: the receive buffer is cleared.
        BroadcastRig rig;
        ASSERT_EQ(rig.Open("COM7"), 1);
        rig.Plan();
        rig.tcp->replies.clear();
        EXPECT_EQ(rig.Send("FF 25"), 0);
        EXPECT_EQ(rig.Rx(8), "00 00 00 00 00 00 00 00");
    }
}

TEST(SendFrame, IconsOnlyWhileTheMainFrameIsSet)
{
    LinkRig rig;
    ASSERT_EQ(rig.Open("COM1"), 1);
    // Taken away after opening and before the send: the exchange must work as usual without a
    // window to show icons in.
    rig.sio->SetMainFrame(nullptr);
    rig.Line()->replies.push_back(ReplyFrame("01 01"));
    EXPECT_EQ(rig.Send("01 25"), 1);
    EXPECT_TRUE(rig.indicator->shown.empty());
    EXPECT_EQ(CMcuSioTestPeer::MainFrame(*rig.sio), nullptr);
}
