// Login.dat: the account table in either of its lengths, every account's fields read.
#include "server/app/login/AccountTable.h"

#include <cstring>

bool FuzzLoginDat(const std::uint8_t* data, std::size_t size)
{
    AccountTable t;
    if (size == ACCOUNT_TABLE_SIZE) {
        std::memcpy(t.bytes.data(), data, size);
    } else if (size == OLD_ACCOUNT_TABLE_SIZE) {
        t = AccountTable::FromOldForm(std::span<const std::uint8_t, OLD_ACCOUNT_TABLE_SIZE>(data, size));
    } else {
        return false;
    }
    for (std::size_t i = 0; i < ACCOUNT_COUNT; ++i) {
        (void)t.Name(i);
        (void)t.Level(i);
        (void)t.PasswordHashed(i);
    }
    return true;
}
