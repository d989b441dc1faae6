/*
 * Checks the conversions between UTF-8 and the double-byte code page CP950, with expected bytes
 * written as hex. The lossy conversions put a question mark where something cannot be converted,
 * the strict one reports failure instead, and the length helper finds a cut that keeps double-byte
 * characters whole.
 */
#include "platform/Cp950.h"

#include "tests/support/Hex.h"

#include <gtest/gtest.h>

using namespace platform;
using testsupport::FromHex;
using testsupport::ToHex;

namespace {

std::string Bytes(const std::string& hex)
{
    auto v = FromHex(hex);
    return std::string(v.begin(), v.end());
}

std::string Hex(const std::string& s) { return ToHex(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()); }

TEST(Cp950Test, GoldenTextBothWays)
{
    EXPECT_EQ(Hex(Utf8ToCp950("門禁")), "AA F9 B8 54");
    EXPECT_EQ(Cp950ToUtf8(Bytes("AA F9 B8 54")), "門禁");
    EXPECT_EQ(Utf8ToCp950("Door 1 門禁"), "Door 1 " + Bytes("AA F9 B8 54"));
    EXPECT_EQ(Cp950ToUtf8(""), "");
    EXPECT_EQ(Utf8ToCp950(""), "");
}

TEST(Cp950Test, WhatCannotBeConvertedBecomesAQuestionMark)
{
    struct Case {
        const char* name;
        std::string in;
        std::string out;
    };
    // A lead byte without a valid second byte does not swallow what follows: AA 0A 41 keeps its
    // line feed, and FF FF gives two marks, one per byte.
    const Case toUtf8[] = {
        {"lone lead byte at the end", Bytes("41 AA"), "A?"},
        {"lead byte before a line end", Bytes("AA 0A 41"), "?\nA"},
        {"unassigned pair", Bytes("41 FF FF 42"), "A??B"},
    };
    for (const auto& c : toUtf8) EXPECT_EQ(Cp950ToUtf8(c.in), c.out) << c.name;

    // The literals are split because a hex escape takes in every hex digit that follows it, so
    // "\x80B" would be read as a single escape.
    const Case toCp950[] = {
        {"no such character in CP950", "A\xF0\x9F\x98\x80" "B", "A?B"},   // an emoji
        {"broken UTF-8", "A\xE9\x96" "B", "A?" "?B"},
        {"stray continuation byte", "\x80" "A", "?A"},
    };
    for (const auto& c : toCp950) EXPECT_EQ(Utf8ToCp950(c.in), c.out) << c.name;
}

TEST(Cp950Test, FitLengthDoesNotSplitACharacter)
{
    const std::string text = "A" + Bytes("AA F9 B8 54") + "B";   // A 門 禁 B
    struct Case {
        std::size_t max, fit;
    };
    // With max 4 the cut would fall between B8 and 54, the fourth and fifth bytes, so the answer
    // drops back to 3.
    const Case cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 3}, {4, 3}, {5, 5}, {6, 6}, {100, 6}};
    for (const auto& c : cases) EXPECT_EQ(Cp950FitLength(text, c.max), c.fit) << c.max;
    EXPECT_EQ(Cp950FitLength(Bytes("41 AA"), 10), 1u) << "a cut-off lead byte is left out";
}

} // namespace

TEST(Cp950Test, StrictRefusesWhatCp950Lacks)
{
    EXPECT_EQ(Utf8ToCp950Strict("Door 1 門禁"), "Door 1 " + Bytes("AA F9 B8 54"));
    EXPECT_EQ(Utf8ToCp950Strict(""), "");
    EXPECT_EQ(Utf8ToCp950Strict("?"), "?");   // a real question mark is no loss
    EXPECT_FALSE(Utf8ToCp950Strict("A\xF0\x9F\x98\x80"));   // an emoji
    EXPECT_FALSE(Utf8ToCp950Strict("A\xE9\x96"));           // broken UTF-8
}
