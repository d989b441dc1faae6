// Login.hash: the password hashes, each line checked.
#include "server/app/login/PasswordFile.h"

#include <string_view>

// Accepts the input only if no line is rejected and at least one hash is non-empty, so empty input
// is refused.
bool FuzzLoginHash(const std::uint8_t* data, std::size_t size)
{
    int rejected = 0;
    const PasswordHashes h = PasswordHashes::Parse({reinterpret_cast<const char*>(data), size}, &rejected);
    bool any = false;
    for (const std::string& s : h.hash) any = any || !s.empty();
    return rejected == 0 && any;
}
