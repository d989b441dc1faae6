// The AccountTable layout of Login.dat, byte for byte: where each account's name, password
// field and level lie in both forms, and how fixed text fields are read and written.

#include "server/app/login/AccountTable.h"
#include "tests/support/Hex.h"

#include <gtest/gtest.h>

#include <string>

using testsupport::ToHex;

namespace {

std::string Hex(const AccountTable& t, std::size_t at, std::size_t n)
{
    return ToHex(t.bytes.data() + at, n);
}

} // namespace

TEST(AccountTable, FieldsOfTheLastAccountAndLittleEndianLevels)
{
    AccountTable t;
    t.SetName(119, "zed");
    t.SetPassword(119, "pw");
    t.SetLevel(119, 63);
    t.SetLevel(2, -2);
    EXPECT_EQ(Hex(t, 20 * 119, 4), "7A 65 64 00");
    EXPECT_EQ(Hex(t, 2400 + 20 * 119, 3), "70 77 00");
    EXPECT_EQ(Hex(t, 4800 + 4 * 119, 4), "3F 00 00 00");
    EXPECT_EQ(Hex(t, 4800 + 4 * 2, 4), "FE FF FF FF");
    EXPECT_EQ(t.Level(2), -2);
    EXPECT_EQ(t.Name(119), "zed");
}

TEST(AccountTable, DefaultTableBytes)
{
    const AccountTable t = AccountTable::Defaults({"plome", "plome", "kandrilowa", "kandrilowa"});
    AccountTable expected;
    const std::string n0 = "plome", n1 = "kandrilowa";
    std::copy(n0.begin(), n0.end(), expected.bytes.begin());
    std::copy(n1.begin(), n1.end(), expected.bytes.begin() + 20);
    std::copy(n0.begin(), n0.end(), expected.bytes.begin() + 2400);
    std::copy(n1.begin(), n1.end(), expected.bytes.begin() + 2420);
    expected.bytes[4804] = 63;
    EXPECT_EQ(t.bytes, expected.bytes);
}

TEST(AccountTable, TextFieldsAreReadWithTheirBound)
{
    AccountTable t;
    // A 20-byte name without a zero (only an outside file holds one), then account 1's name.
    std::fill_n(t.bytes.begin(), 20, std::uint8_t{'A'});
    t.SetName(1, "next");
    EXPECT_EQ(t.Name(0), std::string(20, 'A'));
    // The last password field runs into the levels without its zero.
    std::fill_n(t.bytes.begin() + 2400 + 20 * 119, 20, std::uint8_t{'p'});
    t.SetLevel(0, 0x41414141);
    EXPECT_EQ(t.Password(119), std::string(20, 'p'));
}

TEST(AccountTable, WritingCutsAt17BytesAndKeepsTheBytesAfterTheZero)
{
    AccountTable t;
    t.SetName(5, "abcdefghijklmnopqrstu");   // 21 characters
    EXPECT_EQ(t.Name(5), "abcdefghijklmnopq");
    EXPECT_EQ(t.NameField(5)[17], 0);
    EXPECT_EQ(t.NameField(5)[18], 0);
    t.SetName(5, "ab");   // as the account editor writes: what lay after the zero stays
    EXPECT_EQ(Hex(t, 100, 6), "61 62 00 64 65 66");
    // Eight double-byte characters after "a" make 17 bytes; a ninth would be cut in half
    // and is left out.
    const std::string big5Word = "\xA4\xA4";   // one CP950 character
    std::string text = "a";
    for (int i = 0; i < 9; ++i) text += big5Word;
    t.SetPassword(7, text);
    EXPECT_EQ(t.Password(7).size(), 17u);
    text = "ab";
    for (int i = 0; i < 8; ++i) text += big5Word;   // 18 bytes: the last character does not fit
    t.SetPassword(8, text);
    EXPECT_EQ(t.Password(8).size(), 16u);
}

TEST(AccountTable, OldFormMapsToAccounts0To19AndBack)
{
    std::array<std::uint8_t, OLD_ACCOUNT_TABLE_SIZE> old {};
    const std::string name = "old19", password = "secret19";
    std::copy(name.begin(), name.end(), old.begin() + 20 * 19);
    std::copy(password.begin(), password.end(), old.begin() + 400 + 20 * 19);
    old[800 + 4 * 19] = 12;
    old[0] = 'x';
    const AccountTable t = AccountTable::FromOldForm(old);
    EXPECT_EQ(t.Name(19), "old19");
    EXPECT_EQ(t.Password(19), "secret19");
    EXPECT_EQ(t.Level(19), 12);
    EXPECT_EQ(t.Name(0), "x");
    EXPECT_TRUE(t.Name(20).empty());
    EXPECT_EQ(t.ToOldForm(), old);
}

TEST(AccountTable, HashedMarkFillsTheWholeField)
{
    AccountTable t;
    t.SetPassword(3, "longoldpassword");
    t.SetPassword(3, "ab");   // "ab", zero, then "ngoldpassword" left behind
    t.MarkPasswordHashed(3);
    EXPECT_TRUE(t.PasswordHashed(3));
    EXPECT_EQ(Hex(t, 2460, 20), "01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
    t.ClearPassword(3);
    EXPECT_FALSE(t.PasswordHashed(3));
    EXPECT_TRUE(t.Password(3).empty());
}
