/*
 * Checks how the decoder takes apart the marks that a tty adds to its input under PARMRK: a
 * literal FF comes doubled, and a bad byte comes behind FF 00. DecodeHex turns hex text into
 * bytes, decodes them and gives the data back as hex. The decoder keeps an unfinished mark between
 * calls, so the order of calls on one object matters.
 */
#include "platform/detail/ParityMarks.h"

#include "tests/support/Hex.h"

#include <gtest/gtest.h>

using platform::detail::ParityMarkDecoder;
using testsupport::FromHex;
using testsupport::ToHex;

namespace {

struct Decoded {
    std::string data;
    std::size_t consumed = 0;
    bool lineError = false;
};

Decoded DecodeHex(ParityMarkDecoder& d, const std::string& hex)
{
    auto in = FromHex(hex);
    // One byte more than the input, so that a write beyond in.size() shows as a changed 0xEE.
    std::vector<std::uint8_t> out(in.size() + 1, 0xEE);
    auto r = d.Decode(in.data(), in.size(), out.data());
    EXPECT_LE(r.produced, r.consumed);
    EXPECT_EQ(out[in.size()], 0xEE) << "wrote past its room";
    return {ToHex(out.data(), r.produced), r.consumed, r.lineError};
}

TEST(ParityMarksTest, DecodesDataLiteralFfAndErrorMarks)
{
    struct Case {
        const char* name;
        const char* in;
        const char* data;
        std::size_t consumed;
        bool lineError;
    };
    const Case cases[] = {
        {"plain data", "7E 04 01 00", "7E 04 01 00", 4, false},
        {"literal FF", "41 FF FF 42", "41 FF 42", 4, false},
        {"two literal FF", "FF FF FF FF", "FF FF", 4, false},
        {"parity error ends it", "41 FF 00 55 42 43", "41", 4, true},
        {"break (FF 00 00)", "FF 00 00 41", "", 3, true},
        {"error right at the start", "FF 00 FF", "", 3, true},
        {"stray FF is dropped", "FF 41", "41", 2, false},
        {"empty", "", "", 0, false},
    };
    for (const auto& c : cases) {
        // A fresh decoder for each case, or a half mark left by one input would change the next.
        ParityMarkDecoder d;
        auto r = DecodeHex(d, c.in);
        EXPECT_EQ(r.data, c.data) << c.name;
        EXPECT_EQ(r.consumed, c.consumed) << c.name;
        EXPECT_EQ(r.lineError, c.lineError) << c.name;
    }
}

TEST(ParityMarksTest, AMarkSplitBetweenReadsIsJoined)
{
    ParityMarkDecoder d;
    auto r = DecodeHex(d, "41 FF");
    EXPECT_EQ(r.data, "41");
    r = DecodeHex(d, "FF 42");
    EXPECT_EQ(r.data, "FF 42");
    EXPECT_FALSE(r.lineError);

    r = DecodeHex(d, "43 FF");
    r = DecodeHex(d, "00");
    EXPECT_FALSE(r.lineError);
    EXPECT_EQ(r.data, "");
    r = DecodeHex(d, "99 44");
    EXPECT_TRUE(r.lineError);
    // The mark FF 00 99 came in three reads; only 99 belongs to this input, and 44 is left to the
    // caller.
    EXPECT_EQ(r.consumed, 1u);

    // After an error, and after Reset, plain data again.
    r = DecodeHex(d, "45");
    EXPECT_EQ(r.data, "45");
    DecodeHex(d, "FF");
    d.Reset();
    // Without the Reset the pending FF would join 00 46 into an error mark.
    r = DecodeHex(d, "00 46");
    EXPECT_EQ(r.data, "00 46");
}

} // namespace
