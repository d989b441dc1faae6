// The RCU module setup's logic over a scripted link: the relayed read and write per type, the
// IO8 modes both ways, the types refused, and when writing is allowed and to whom.

#include "server/tools/rcu/CRcuNode.h"

#include "tests/support/RecordingDialogHost.h"
#include "tests/support/ScriptedLink.h"
#include "tests/support/McuTestSupport.h"

#include <gtest/gtest.h>

using namespace rcunode;
using mcutest::Byte;
using testsupport::ScriptedLink;

namespace {

// A relayed reply as the link gives it: [LEN][inner LEN][DID][code][data], each direct
// position one byte later.
std::string RelayedReply(unsigned rcu, const std::string& data, std::uint8_t code = 0x03)
{
    const auto n = testsupport::FromHex(data).size();
    return Byte(n + 5) + " " + Byte(n + 4) + " " + Byte(rcu) + " " + Byte(code) + (data.empty() ? "" : " " + data);
}

std::string ReadReq(unsigned mcu, unsigned rcu) { return "05 " + Byte(mcu) + " 47 02 " + Byte(rcu) + " 12"; }

struct RcuFixture : ::testing::Test {
    ScriptedLink link;
    RecordingDialogHost host;
    CRcuNode dlg{link, host, {0, 1, 5, 1, 9, 1}};
    DialogControls& C() { return dlg.Controls(); }
    void SetUp() override { dlg.OnInitDialog(); }
    void Read(unsigned rcu, const std::string& data, unsigned mcu = 9)
    {
        C().SetValue(IDC_RCU, rcu == 255 ? 254 : static_cast<int>(rcu) - 1);
        link.Expect(ReadReq(mcu, rcu), RelayedReply(rcu == 255 ? 0x21 : rcu, data));
        dlg.OnRead();
    }
};

TEST_F(RcuFixture, OpeningReadsNothingAndOffersAnyWithWritingDisabled)
{
    EXPECT_TRUE(link.log.empty());
    EXPECT_EQ(C().Items(IDC_RCU).size(), 255u);
    EXPECT_EQ(C().Items(IDC_RCU)[0], "001");
    EXPECT_EQ(C().Items(IDC_RCU)[C().Value(IDC_RCU)], "ANY");
    EXPECT_EQ(C().Items(IDC_318), (std::vector<std::string>{"05:318", "09:318"}));
    EXPECT_EQ(C().Items(IDC_FIRST_MODE + 7)[3], "DI-NC");
    EXPECT_FALSE(C().Enabled(IDC_WRITE));
    EXPECT_EQ(dlg.Type(), 10);
    for (auto [id, text] : {std::pair{IDC_AVERAGE, "3"}, {IDC_SCAN, "1"}, {IDC_NODE, "1"}, {IDC_POINTS, "8"}})
        EXPECT_EQ(C().Text(id), text);
}

TEST_F(RcuFixture, Io8ModesRoundTripWithInnerLength9)
{
    Read(7, "07 05 AA 0F BB 05 08");
    EXPECT_EQ(C().Text(IDC_TYPE), "IO8");
    const char* modes[] = {"DI-NC", "DI-NO", "DI-NC", "DI-NO", "DO-OFF", "DO-OFF", "DO-OFF", "DO-OFF"};
    for (int k = 0; k < CHANNELS; ++k)
        EXPECT_EQ(C().Items(IDC_FIRST_MODE + k)[C().Value(IDC_FIRST_MODE + k)], modes[k]) << k;
    EXPECT_FALSE(C().Enabled(IDC_SCAN));
    ASSERT_TRUE(C().Enabled(IDC_WRITE));
    link.Expect("0C 09 47 09 07 20 07 05 AA 0F BB 05 08");
    dlg.OnWrite();
    C().SetValue(IDC_FIRST_MODE + 7, 1);   // DO-ON: level bit 7
    link.Expect("0C 09 47 09 07 20 07 05 AA 0F BB 85 08");
    dlg.OnWrite();
    EXPECT_TRUE(link.Done());
    EXPECT_FALSE(dlg.CloseRequested());
}

// Per type: what is read into the edits and what the write carries.
TEST_F(RcuFixture, RequestsPerType)
{
    struct Case {
        std::string data;
        std::string name;
        std::string write;
    };
    for (const Case& c : {Case{"03 00 01 02 03 04", "RCU", "0B 09 47 08 03 20 03 00 01 02 03 04"},
                          Case{"03 02 01 02 03 04", "AO8", "0B 09 47 08 03 20 03 02 01 02 03 04"},
                          Case{"03 01 01 02 03 04 06 0A 14", "AI8",
                               "0E 09 47 0B 03 20 03 01 01 02 03 04 06 0A 14"}}) {
        Read(3, c.data);
        EXPECT_EQ(C().Text(IDC_TYPE), c.name);
        link.Expect(c.write);
        dlg.OnWrite();   // types 0 and 2 read 1 into the points: no range message
        EXPECT_TRUE(link.Done()) << c.name;
    }
    EXPECT_EQ(C().Text(IDC_AVERAGE), "20");
    EXPECT_EQ(C().Text(IDC_SCAN), "10");
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(RcuFixture, AnotherTypeShows10014AndCloses)
{
    Read(3, "03 03 00 00 00 00");
    EXPECT_EQ(host.MessageIds(), std::vector<int>{10014});
    EXPECT_TRUE(dlg.CloseRequested());
    EXPECT_FALSE(C().Enabled(IDC_WRITE));
}

// Silence, another code, or a reply short of its type's bytes: 10007, and the read button closes.
TEST_F(RcuFixture, AFailedReadShows10007)
{
    for (const std::string& bad : {std::string{}, RelayedReply(3, "03 01", 0x02), RelayedReply(3, "03 01 00 00 00 00 06")}) {
        ScriptedLink l;
        RecordingDialogHost h;
        CRcuNode d{l, h, {9, 1}};
        d.OnInitDialog();
        d.Controls().SetValue(IDC_RCU, 2);
        l.Expect(ReadReq(9, 3), bad);
        d.OnRead();
        EXPECT_EQ(h.MessageIds(), std::vector<int>{10007});
        EXPECT_TRUE(d.CloseRequested());
        EXPECT_FALSE(d.Controls().Enabled(IDC_WRITE));
    }
}

TEST_F(RcuFixture, AReadAtAnyWritesToTheIdReported)
{
    Read(255, "21 00 00 00 00 00");
    EXPECT_EQ(link.log.back(), "05 09 47 02 FF 12");
    link.Expect("0B 09 47 08 21 20 21 00 00 00 00 00");
    dlg.OnWrite();
    EXPECT_TRUE(link.Done());
    // A module that reports 255 itself: no write, it would reach every module.
    Read(255, "FF 00 00 00 00 00");
    EXPECT_FALSE(C().Enabled(IDC_WRITE));
    dlg.OnWrite();
    EXPECT_TRUE(link.Done());
}

TEST_F(RcuFixture, TheWriteChecksWhatItSends)
{
    Read(3, "03 01 01 02 03 04 06 0A 14");
    for (auto [id, text] : {std::pair{IDC_NODE, "256"}, {IDC_NODE, "0"}, {IDC_POINTS, "9"}, {IDC_SCAN, "0"},
                            {IDC_AVERAGE, "256"}}) {
        const std::string old = C().Text(id);
        C().SetText(id, text);
        dlg.OnWrite();
        C().SetText(id, old);
    }
    EXPECT_EQ(host.MessageIds(), std::vector<int>(5, 61715));
    EXPECT_EQ(link.log.size(), 1u);
}

// A failed read after another 318 was chosen: the dialog stays, and the earlier data goes nowhere.
TEST_F(RcuFixture, A318ChangeRereadsAndAFailureStopsWriting)
{
    Read(3, "03 00 00 00 00 00");
    C().SetValue(IDC_318, 0);
    link.Expect(ReadReq(5, 3));
    dlg.OnSelchange318();
    EXPECT_EQ(host.MessageIds(), std::vector<int>{10007});
    EXPECT_FALSE(dlg.CloseRequested());
    EXPECT_FALSE(C().Enabled(IDC_WRITE));
    dlg.OnWrite();
    EXPECT_TRUE(link.Done());
}

TEST(RcuNodeAlone, WithNo318ButChannel0OnlyLeaveIsOffered)
{
    ScriptedLink link;
    RecordingDialogHost host;
    CRcuNode dlg{link, host, {0, 1}};
    dlg.OnInitDialog();
    dlg.OnRead();
    dlg.OnWrite();
    EXPECT_TRUE(link.log.empty());
    EXPECT_FALSE(dlg.Controls().Enabled(IDC_READ));
    EXPECT_FALSE(dlg.Controls().Enabled(IDC_WRITE));
}

} // namespace
