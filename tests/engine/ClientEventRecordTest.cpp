// ClientEvent.sio byte for byte: the pending record the client writes, the answer record the
// serving side writes, which requests the serving side takes, which replies the client takes.

#include "server/engine/ClientEventRecord.h"
#include "tests/engine/RequestFileRig.h"
#include "tests/support/Hex.h"

#include <gtest/gtest.h>

using reqfile::FrameHex;
using reqfile::Zeros;
using testsupport::FromHex;
using testsupport::ToHex;

// Pins down the record through which a client and the serving side exchange one request: a
// four-byte state followed by a frame. The client writes state 0 and its frame, the serving side
// checks that record before taking it and writes back a state with the receive buffer, and the
// client then accepts the reply only if it comes from the node it asked. The size limit is tested
// from both sides, so that a request the client lets through is one the serving side can take.
TEST(ClientEventRecord, PendingRecordIsTheStateThenTheFrameAsFramed)
{
    // The poll of node 1 with its trailer; the file ends after the trailer.
    const auto frame = FromHex("7E 04 01 25 DB 01 00");
    EXPECT_EQ(ToHex(EncodePendingRecord(frame.data(), frame.size())), "00 00 00 00 7E 04 01 25 DB 01 00");
}

// The answer has a fixed size whatever the reply's length: 4 state bytes and 210 buffer bytes make
// 214. Here the 7 reply bytes are followed by 203 zeros.
TEST(ClientEventRecord, AnswerRecordIsTheStateThen210BytesOfTheReceiveBuffer)
{
    std::vector<std::uint8_t> rx(CMcuSio::BUFFER_SIZE, 0);
    const auto reply = FromHex("7E 05 01 03 55 A8 01");
    std::copy(reply.begin(), reply.end(), rx.begin());
    rx[210] = 0xEE;   // past the 210 bytes: not written

    const auto done = EncodeAnswerRecord(SIO_DONE, rx.data());
    EXPECT_EQ(ToHex(done.data(), done.size()), "01 00 00 00 7E 05 01 03 55 A8 01 " + Zeros(203));
    // A failed answer carries the buffer's bytes just as a good one does, so only the state tells
    // them apart.
    const auto failed = EncodeAnswerRecord(SIO_FAILED, rx.data());
    EXPECT_EQ(ToHex(failed.data(), 8), "02 00 00 00 7E 05 01 03");
    EXPECT_EQ(failed.size(), 214u);
}

TEST(ClientEventRecord, StateIsSigned32BitLittleEndian)
{
    EXPECT_EQ(DecodeClientEventState(FromHex("01 00 00 00").data()), SIO_DONE);
    // Reading just the first byte would give 0, which means pending; all four bytes must count.
    EXPECT_EQ(DecodeClientEventState(FromHex("00 01 00 00").data()), 256);
    EXPECT_EQ(DecodeClientEventState(FromHex("FE FF FF FF").data()), -2);
    std::uint8_t out[4];
    EncodeClientEventState(0x01020304, out);
    EXPECT_EQ(ToHex(out, 4), "04 03 02 01");
}

namespace {

// `recordHex` is the whole content of the file, state included, so it can also be cut short or
// empty.
struct PendingCase {
    const char* name;
    std::string recordHex;
    RequestCheck expected;
};

// A pending record around a frame of `bodyBytes` body bytes (DID 1, CTL 0x12, then data), good
// checksums.
std::string PendingWithBody(std::size_t bodyBytes)
{
    std::string body = "01 12";
    // Starts at 2 because DID and CTL are already in the body. LEN also counts the two checksums,
    // so 206 body bytes give LEN 208.
    for (std::size_t i = 2; i < bodyBytes; ++i) body += " 5A";
    return "00 00 00 00 " + FrameHex(body, true);
}

} // namespace

// The cases also fix which fault is reported. Four bytes of state alone are enough not to be Short
// and give NoStart. LEN 3 is refused although its checksums are right. LEN 6 needs 8 frame bytes
// and only 7 are there, so it is Truncated.
TEST(ClientEventRecord, ServingSideTakesOnlyAWholePendingFrame)
{
    const std::vector<PendingCase> cases = {
        {"poll of node 1", "00 00 00 00 7E 04 01 25 DB 01 00", RequestCheck::Good},
        {"without the trailer", "00 00 00 00 7E 04 01 25 DB 01", RequestCheck::Good},
        {"largest: LEN 208", PendingWithBody(206), RequestCheck::Good},
        {"empty", "", RequestCheck::Short},
        {"2 bytes", "00 00", RequestCheck::Short},
        {"3 bytes", "00 00 00", RequestCheck::Short},
        {"state only", "00 00 00 00", RequestCheck::NoStart},
        {"state done", "01 00 00 00 7E 04 01 25 DB 01 00", RequestCheck::NotPending},
        {"state failed", "02 00 00 00 7E 04 01 25 DB 01 00", RequestCheck::NotPending},
        {"state 256", "00 01 00 00 7E 04 01 25 DB 01 00", RequestCheck::NotPending},
        {"no start byte", "00 00 00 00 7F 04 01 25 DB 01 00", RequestCheck::NoStart},
        {"start byte only", "00 00 00 00 7E", RequestCheck::Truncated},
        {"LEN 3: no CTL", "00 00 00 00 7E 03 01 FE FF", RequestCheck::BadLength},
        {"LEN 0", "00 00 00 00 7E 00 01 25 DB 01 00", RequestCheck::BadLength},
        {"LEN 209: beyond the 210 bytes", PendingWithBody(207), RequestCheck::BadLength},
        {"LEN beyond the bytes", "00 00 00 00 7E 06 01 25 DB 01 00", RequestCheck::Truncated},
        {"SUM missing", "00 00 00 00 7E 04 01 25 DB", RequestCheck::Truncated},
        {"bad XOR", "00 00 00 00 7E 04 01 25 DA 01 00", RequestCheck::BadChecksum},
        {"bad SUM", "00 00 00 00 7E 04 01 25 DB 02 00", RequestCheck::BadChecksum},
    };
    for (const auto& c : cases) {
        const auto bytes = FromHex(c.recordHex);
        // No case expects 99, so a check that leaves the output unset fails, for refused records
        // as well.
        std::size_t frameBytes = 99;
        EXPECT_EQ(CheckPendingRecord(bytes.data(), bytes.size(), frameBytes), c.expected) << c.name;
        // Byte 5 is LEN, after the state and the start byte. The frame is LEN plus the start and
        // LEN bytes: 4 + 2 = 6 for the poll, with its trailer left out.
        if (c.expected == RequestCheck::Good) EXPECT_EQ(frameBytes, bytes[5] + 2u) << c.name;
        else EXPECT_EQ(frameBytes, 0u) << c.name;
    }
}

TEST(ClientEventRecord, RequestFitsWhenTheServingSideCanReadItWhole)
{
    const auto fits = [](std::size_t bodyBytes) {
        const auto record = FromHex(PendingWithBody(bodyBytes));
        // Skips the four state bytes, since the client asks this about the bare frame before there
        // is a record.
        return RequestFitsRecord(record.data() + 4, record.size() - 4);
    };
    EXPECT_TRUE(fits(2));
    // The limit matches the serving side's: 206 body bytes give LEN 208 and a frame of 210 bytes,
    // while 207 would need 211.
    EXPECT_TRUE(fits(206));
    EXPECT_FALSE(fits(207));
    // 253 body bytes give LEN 255, the largest value the length byte can hold.
    EXPECT_FALSE(fits(253));
}

namespace {

// Both bodies leave out LEN and checksums, which FrameHex adds.
struct ReplyCase {
    const char* name;
    std::string requestBody;
    std::string replyBody;
    bool taken;
};

} // namespace

// A direct request is matched on the first body byte of both frames. A relayed one (CTL 47) is
// matched on the inner node: in "02 47 02 09 25" that is 09, and it must equal the second body
// byte of the reply. The relaying node 2 plays no part, and FF as the asked node, direct or inner,
// accepts any sender.
TEST(ClientEventRecord, ReplyMustComeFromTheNodeAsked)
{
    const std::vector<ReplyCase> cases = {
        {"direct, same node", "05 12", "05 03 11 22", true},
        {"direct, another node (a late answer)", "05 12", "04 03 11 22", false},
        {"broadcast: any node", "FF 12", "07 03 11", true},
        // A relayed reply: LEN, the inner reply's LEN, the node's DID, code, data.
        {"relay, inner node answers", "02 47 02 09 25", "05 09 01", true},
        {"relay, another inner node", "02 47 02 09 25", "05 08 01", false},
        {"relay to 255 inside", "02 47 09 FF 28 0F 1E 08 06 11 05 18", "05 0C 01", true},
        {"relay, reply too short for a node", "02 47 02 09 25", "02", false},
    };
    for (const auto& c : cases) {
        const auto request = FromHex(FrameHex(c.requestBody, true));
        const auto reply = FromHex(FrameHex(c.replyBody, false));
        EXPECT_EQ(ReplyFromAskedNode(request.data(), request.size(), reply.data(), reply.size()), c.taken) << c.name;
    }
}
