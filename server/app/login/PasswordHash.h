#pragma once
// Passwords as salted slow hashes: yescrypt ("$y$") through libcrypt, with a fresh random
// salt for every hash. A password is the CP950 text of the account's password field (at most
// ACCOUNT_TEXT_MAX bytes), so an older table's passwords and typed ones hash alike.
// Any thread; each call keeps its own scratch space and wipes it.

#include <optional>
#include <string>
#include <string_view>

// The hash method's prefix; only such hashes are accepted from the hash file.
inline constexpr std::string_view PASSWORD_HASH_PREFIX = "$y$";
// A stored hash is shorter than this (libcrypt's output bound).
inline constexpr std::size_t PASSWORD_HASH_MAX = 383;

// The hash of `password` (text up to its first zero byte); nullopt when libcrypt refused
// (no random source).
std::optional<std::string> HashPassword(std::string_view password);

// True when `password` hashes to `stored` under the salt and cost that `stored` carries. The
// two hashes are compared in constant time; a malformed `stored` never matches.
bool VerifyPassword(std::string_view password, std::string_view stored);

// True when `s` has the form of a stored hash: the prefix, printable ASCII without blanks,
// shorter than PASSWORD_HASH_MAX.
bool IsPasswordHash(std::string_view s);

// The same work as one VerifyPassword that fails, so that a name that matches no account
// takes as long to refuse as a wrong password.
void SpendVerifyTime(std::string_view password);
