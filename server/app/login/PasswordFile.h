#pragma once
// PasswordFile: the accounts' password hashes, kept beside Login.dat in the owner-only file
// Login.hash (mode 0600). Text, one line each, LF or CR LF:
//   PELOX-LOGIN-HASH 1            the first line
//   <account> <hash>              account 0..119 in decimal, one blank, a yescrypt hash
// Accounts without a line have no password. The file comes from the disk and is checked:
// a line that breaks the form, an account out of range or given twice, or a file longer than
// PASSWORD_FILE_MAX is counted as rejected and its entry left out.
// Plain data and pure functions, except Load and Save; user-interface thread.

#include "server/app/login/AccountTable.h"

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

inline constexpr std::string_view PASSWORD_FILE_NAME = "Login.hash";
inline constexpr std::string_view PASSWORD_FILE_HEADER = "PELOX-LOGIN-HASH 1";
inline constexpr std::size_t PASSWORD_FILE_MAX = 64 * 1024;
inline constexpr unsigned PASSWORD_FILE_MODE = 0600;

struct PasswordHashes {
    std::array<std::string, ACCOUNT_COUNT> hash;   // empty: no password

    // Parses the file's bytes. `rejected` counts the lines left out (a bad header counts one
    // and leaves every entry out).
    static PasswordHashes Parse(std::string_view bytes, int* rejected = nullptr);
    // The file's bytes; accounts in rising order.
    std::string Format() const;
};

enum class PasswordFileStatus {
    Loaded,    // read and whole
    Missing,   // no file: no account has a password yet
    Repaired,  // it held rejected lines or could not be parsed: kept aside and written anew
               // with the good entries
    Failed,    // it exists but could not be read; no entry is known
};

// Loads data folder / Login.hash.
PasswordFileStatus LoadPasswordFile(const std::filesystem::path& path, PasswordHashes& out);
// Writes it atomically, mode 0600. True on success.
bool SavePasswordFile(const std::filesystem::path& path, const PasswordHashes& hashes);
