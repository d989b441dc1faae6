#pragma once
// AccountTable: the 5280-byte image of Login.dat, the operators' accounts. No header, no
// checksum:
//   0     120 x 20 bytes  names, account i at 20 * i, zero-terminated CP950 text; all zero = none
//   2400  120 x 20 bytes  password fields, account i at 2400 + 20 * i
//   4800  120 x 4 bytes   levels, account i at 4800 + 4 * i, 32-bit signed little-endian, 0..63
// The older 880-byte form holds 20 accounts the same way (names at 0, passwords at 400,
// levels at 800).
//
// The password fields hold no secret: an account with a password has the mark
// PASSWORD_HASHED_MARK there, and its salted hash lives in the hash file beside Login.dat
// (PasswordFile.h). Any other non-empty field is a password in the clear from an older
// installation, or typed into a copy of the table by the account editor; AccountStore hashes
// it and puts the mark in its place before anything is written.
//
// Text fields are read with their bound: a field that fills all 20 bytes without a zero ends
// at its 20th byte. Plain data; any thread, one owner at a time.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

inline constexpr std::size_t ACCOUNT_COUNT = 120;
inline constexpr std::size_t ACCOUNT_FIELD_SIZE = 20;
// What this system writes into a text field: 17 bytes and the terminating zero.
inline constexpr std::size_t ACCOUNT_TEXT_MAX = 17;
inline constexpr std::size_t ACCOUNT_NAMES_AT = 0;
inline constexpr std::size_t ACCOUNT_PASSWORDS_AT = 2400;
inline constexpr std::size_t ACCOUNT_LEVELS_AT = 4800;
inline constexpr std::size_t ACCOUNT_TABLE_SIZE = 5280;

inline constexpr std::size_t OLD_ACCOUNT_COUNT = 20;
inline constexpr std::size_t OLD_ACCOUNT_PASSWORDS_AT = 400;
inline constexpr std::size_t OLD_ACCOUNT_LEVELS_AT = 800;
inline constexpr std::size_t OLD_ACCOUNT_TABLE_SIZE = 880;

inline constexpr std::int32_t ACCOUNT_LEVEL_MAX = 63;

// First byte of a password field whose password is kept as a hash; the rest of the field is
// zero. No typed text converts to it (a control character), and it is not empty, so the rule
// "an account without a password never logs in" keeps working on the field alone.
inline constexpr std::uint8_t PASSWORD_HASHED_MARK = 0x01;

static_assert(ACCOUNT_PASSWORDS_AT == ACCOUNT_NAMES_AT + ACCOUNT_COUNT * ACCOUNT_FIELD_SIZE);
static_assert(ACCOUNT_LEVELS_AT == ACCOUNT_PASSWORDS_AT + ACCOUNT_COUNT * ACCOUNT_FIELD_SIZE);
static_assert(ACCOUNT_TABLE_SIZE == ACCOUNT_LEVELS_AT + ACCOUNT_COUNT * 4);
static_assert(OLD_ACCOUNT_TABLE_SIZE == OLD_ACCOUNT_COUNT * (2 * ACCOUNT_FIELD_SIZE + 4));

// The two accounts of a new table: account 0 (level 0) and account 1 (level 63). CP950 text;
// longer texts are cut to ACCOUNT_TEXT_MAX bytes.
struct DefaultAccounts {
    std::string_view name0, password0, name1, password1;
};

struct AccountTable {
    std::array<std::uint8_t, ACCOUNT_TABLE_SIZE> bytes{};

    // The fields of account i (i < ACCOUNT_COUNT; other indexes give account 0's, never out of
    // the table: callers check IsAccountIndex first).
    std::span<std::uint8_t, ACCOUNT_FIELD_SIZE> NameField(std::size_t i);
    std::span<const std::uint8_t, ACCOUNT_FIELD_SIZE> NameField(std::size_t i) const;
    std::span<std::uint8_t, ACCOUNT_FIELD_SIZE> PasswordField(std::size_t i);
    std::span<const std::uint8_t, ACCOUNT_FIELD_SIZE> PasswordField(std::size_t i) const;

    // The stored text up to its zero or the field's end.
    std::string_view Name(std::size_t i) const;
    std::string_view Password(std::size_t i) const;
    std::int32_t Level(std::size_t i) const;

    // Writes `text` as the account editor does: at most ACCOUNT_TEXT_MAX bytes (a double-byte
    // character is not split) and a zero; the bytes after the zero keep their content.
    void SetName(std::size_t i, std::string_view text);
    void SetPassword(std::size_t i, std::string_view text);
    void SetLevel(std::size_t i, std::int32_t level);

    // True when the password field holds the mark.
    bool PasswordHashed(std::size_t i) const;
    // The whole password field := the mark (no leftover byte of an older text stays).
    void MarkPasswordHashed(std::size_t i);
    // The whole password field := zero.
    void ClearPassword(std::size_t i);

    // The table of a new installation: account 0 and 1 from `d`, every other byte zero. The
    // passwords stand in the clear; AccountStore hashes them before the table is written.
    static AccountTable Defaults(const DefaultAccounts& d);
    // The 880-byte form as accounts 0..19; accounts 20..119 empty, level 0.
    static AccountTable FromOldForm(std::span<const std::uint8_t, OLD_ACCOUNT_TABLE_SIZE> old);
    // Accounts 0..19 in the 880-byte form.
    std::array<std::uint8_t, OLD_ACCOUNT_TABLE_SIZE> ToOldForm() const;
};

inline bool IsAccountIndex(std::int64_t i)
{
    return i >= 0 && i < static_cast<std::int64_t>(ACCOUNT_COUNT);
}

// A fixed text field up to its zero or its end.
std::string_view FieldText(std::span<const std::uint8_t> field);
// `text` cut to at most maxBytes bytes without splitting a CP950 double-byte character, and at
// the first zero byte.
std::string_view CutAccountText(std::string_view text, std::size_t maxBytes = ACCOUNT_TEXT_MAX);
