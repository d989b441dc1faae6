/*
 * Reads and writes the fixed-layout account image in place: an account index becomes a byte
 * offset, and the text, mark and level functions work through those offsets. Indexes passed in go
 * through Checked and written texts through CutAccountText, so each bound is kept in one place.
 * Nothing is hashed here and no file is touched; a password set here stands in the clear until
 * MarkPasswordHashed or ClearPassword replaces it.
 */
#include "server/app/login/AccountTable.h"

#include "platform/Cp950.h"

#include <algorithm>
#include <cstring>

namespace {

std::size_t Checked(std::size_t i)
{
    // With 120 accounts, 119 stays 119 and 120 becomes 0, so the offset computed from the result
    // stays inside its block.
    return i < ACCOUNT_COUNT ? i : 0;
}

void WriteText(std::span<std::uint8_t, ACCOUNT_FIELD_SIZE> field, std::string_view text)
{
    const std::string_view cut = CutAccountText(text);
    std::copy(cut.begin(), cut.end(), field.begin());
    // The cut text has at most 17 bytes, so the zero lands at index 17 at the latest, within the
    // 20-byte field. An empty text writes just a zero at index 0.
    field[cut.size()] = 0;
}

} // namespace

std::string_view FieldText(std::span<const std::uint8_t> field)
{
    const auto* p = reinterpret_cast<const char*>(field.data());
    // The view points into the field itself: it shows later writes to the field and must not
    // outlive the table.
    return {p, ::strnlen(p, field.size())};
}

std::string_view CutAccountText(std::string_view text, std::size_t maxBytes)
{
    // Without a zero byte, find gives npos and min turns it into the full length. This cut comes
    // first so that the fit below measures only the text that counts.
    text = text.substr(0, std::min(text.find('\0'), text.size()));
    return text.substr(0, platform::Cp950FitLength(text, maxBytes));
}

std::span<std::uint8_t, ACCOUNT_FIELD_SIZE> AccountTable::NameField(std::size_t i)
{
    return std::span<std::uint8_t, ACCOUNT_FIELD_SIZE>(bytes.data() + ACCOUNT_NAMES_AT + Checked(i) * ACCOUNT_FIELD_SIZE,
                                                       ACCOUNT_FIELD_SIZE);
}

std::span<const std::uint8_t, ACCOUNT_FIELD_SIZE> AccountTable::NameField(std::size_t i) const
{
    return std::span<const std::uint8_t, ACCOUNT_FIELD_SIZE>(
        bytes.data() + ACCOUNT_NAMES_AT + Checked(i) * ACCOUNT_FIELD_SIZE, ACCOUNT_FIELD_SIZE);
}

std::span<std::uint8_t, ACCOUNT_FIELD_SIZE> AccountTable::PasswordField(std::size_t i)
{
    return std::span<std::uint8_t, ACCOUNT_FIELD_SIZE>(
        bytes.data() + ACCOUNT_PASSWORDS_AT + Checked(i) * ACCOUNT_FIELD_SIZE, ACCOUNT_FIELD_SIZE);
}

std::span<const std::uint8_t, ACCOUNT_FIELD_SIZE> AccountTable::PasswordField(std::size_t i) const
{
    return std::span<const std::uint8_t, ACCOUNT_FIELD_SIZE>(
        bytes.data() + ACCOUNT_PASSWORDS_AT + Checked(i) * ACCOUNT_FIELD_SIZE, ACCOUNT_FIELD_SIZE);
}

std::string_view AccountTable::Name(std::size_t i) const
{
    return FieldText(NameField(i));
}

std::string_view AccountTable::Password(std::size_t i) const
{
    return FieldText(PasswordField(i));
}

std::int32_t AccountTable::Level(std::size_t i) const
{
    const std::uint8_t* p = bytes.data() + ACCOUNT_LEVELS_AT + Checked(i) * 4;
    // Built from unsigned bytes and cast once at the end, so the host's byte order and alignment
    // don't matter: 3F 00 00 00 gives 63, FF FF FF FF gives -1.
    const std::uint32_t v = std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
                            std::uint32_t{p[3]} << 24;
    return static_cast<std::int32_t>(v);
}

void AccountTable::SetName(std::size_t i, std::string_view text)
{
    WriteText(NameField(i), text);
}

void AccountTable::SetPassword(std::size_t i, std::string_view text)
{
    WriteText(PasswordField(i), text);
}

void AccountTable::SetLevel(std::size_t i, std::int32_t level)
{
    std::uint8_t* p = bytes.data() + ACCOUNT_LEVELS_AT + Checked(i) * 4;
    const auto v = static_cast<std::uint32_t>(level);
    for (int b = 0; b < 4; ++b) p[b] = static_cast<std::uint8_t>(v >> (8 * b));
}

bool AccountTable::PasswordHashed(std::size_t i) const
{
    const auto f = PasswordField(i);
    // The second byte must be zero too, so a longer text that merely begins with the mark byte is
    // not taken for a hashed password.
    return f[0] == PASSWORD_HASHED_MARK && f[1] == 0;
}

void AccountTable::MarkPasswordHashed(std::size_t i)
{
    // Cleared first because SetPassword leaves the bytes after its zero alone; writing the mark by
    // itself would keep the rest of the old password, and PasswordHashed would then fail on the
    // second byte.
    ClearPassword(i);
    PasswordField(i)[0] = PASSWORD_HASHED_MARK;
}

void AccountTable::ClearPassword(std::size_t i)
{
    const auto f = PasswordField(i);
    std::fill(f.begin(), f.end(), std::uint8_t{0});
}

AccountTable AccountTable::Defaults(const DefaultAccounts& d)
{
    AccountTable t;
    t.SetName(0, d.name0);
    t.SetPassword(0, d.password0);
    t.SetLevel(0, 0);
    t.SetName(1, d.name1);
    t.SetPassword(1, d.password1);
    t.SetLevel(1, ACCOUNT_LEVEL_MAX);
    return t;
}

AccountTable AccountTable::FromOldForm(std::span<const std::uint8_t, OLD_ACCOUNT_TABLE_SIZE> old)
{
    AccountTable t;
    for (std::size_t i = 0; i < OLD_ACCOUNT_COUNT; ++i) {
        // Rows keep their size and only the block starts differ: for account 19 the name stays at
        // 380, the password goes from 780 to 2780 and the level from 876 to 4876.
        std::copy_n(old.begin() + i * ACCOUNT_FIELD_SIZE, ACCOUNT_FIELD_SIZE, t.NameField(i).begin());
        std::copy_n(old.begin() + OLD_ACCOUNT_PASSWORDS_AT + i * ACCOUNT_FIELD_SIZE, ACCOUNT_FIELD_SIZE,
                    t.PasswordField(i).begin());
        std::copy_n(old.begin() + OLD_ACCOUNT_LEVELS_AT + i * 4, 4, t.bytes.begin() + ACCOUNT_LEVELS_AT + i * 4);
    }
    return t;
}

std::array<std::uint8_t, OLD_ACCOUNT_TABLE_SIZE> AccountTable::ToOldForm() const
{
    std::array<std::uint8_t, OLD_ACCOUNT_TABLE_SIZE> old{};
    // Accounts 20..119 have no place in this form and are left out. A table fresh from FromOldForm
    // gives back the same 880 bytes.
    for (std::size_t i = 0; i < OLD_ACCOUNT_COUNT; ++i) {
        std::copy_n(NameField(i).begin(), ACCOUNT_FIELD_SIZE, old.begin() + i * ACCOUNT_FIELD_SIZE);
        std::copy_n(PasswordField(i).begin(), ACCOUNT_FIELD_SIZE,
                    old.begin() + OLD_ACCOUNT_PASSWORDS_AT + i * ACCOUNT_FIELD_SIZE);
        std::copy_n(bytes.begin() + ACCOUNT_LEVELS_AT + i * 4, 4, old.begin() + OLD_ACCOUNT_LEVELS_AT + i * 4);
    }
    return old;
}
