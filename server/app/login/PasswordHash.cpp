#include "server/app/login/PasswordHash.h"

#include <crypt.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace {

// libcrypt's scratch space (32 KiB: kept off the stack), wiped when it goes, since it has held
// the password.
struct Scratch {
    crypt_data data {};
    ~Scratch() { ::explicit_bzero(&data, sizeof data); }
};

// A C string of the password; wiped when it goes.
class Phrase {
public:
    explicit Phrase(std::string_view password) : s_(password.substr(0, std::min(password.find('\0'), password.size()))) {}
    ~Phrase() { ::explicit_bzero(s_.data(), s_.size()); }
    Phrase(const Phrase&) = delete;
    Phrase& operator=(const Phrase&) = delete;
    const char* c_str() const { return s_.c_str(); }

private:
    std::string s_;
};

bool ConstantTimeEqual(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// A hash of nothing anyone knows, made once, for SpendVerifyTime.
const std::string& DummyHash()
{
    static const std::string hash = HashPassword("\x7f unused \x7f").value_or(std::string());
    return hash;
}

} // namespace

bool IsPasswordHash(std::string_view s)
{
    if (s.size() >= PASSWORD_HASH_MAX || s.substr(0, PASSWORD_HASH_PREFIX.size()) != PASSWORD_HASH_PREFIX) return false;
    for (const char c : s)
        if (c <= ' ' || c > '~') return false;
    return true;
}

std::optional<std::string> HashPassword(std::string_view password)
{
    char setting[CRYPT_GENSALT_OUTPUT_SIZE];
    // Cost 0 is libcrypt's default for the method; the salt comes from the system's random source.
    if (!::crypt_gensalt_rn(std::string(PASSWORD_HASH_PREFIX).c_str(), 0, nullptr, 0, setting, sizeof setting))
        return std::nullopt;
    const Phrase phrase(password);
    auto scratch = std::make_unique<Scratch>();
    const char* out = ::crypt_rn(phrase.c_str(), setting, &scratch->data, sizeof scratch->data);
    if (!out || !IsPasswordHash(out)) return std::nullopt;
    return std::string(out);
}

bool VerifyPassword(std::string_view password, std::string_view stored)
{
    if (!IsPasswordHash(stored)) return false;
    const std::string setting(stored);
    const Phrase phrase(password);
    auto scratch = std::make_unique<Scratch>();
    const char* out = ::crypt_rn(phrase.c_str(), setting.c_str(), &scratch->data, sizeof scratch->data);
    return out && ConstantTimeEqual(out, stored);
}

void SpendVerifyTime(std::string_view password)
{
    (void)VerifyPassword(password, DummyHash());
}
