// 537Server.ini through the profile's reader: the keys the start-up reads first.
#include "platform/Profile.h"
#include "server/app/AppProfile.h"
#include "tests/fuzz/FuzzTarget.h"

bool FuzzServerProfile(const std::uint8_t* data, std::size_t size)
{
    FuzzFile("config/PELOX/537Server.ini", data, size);
    const platform::Profile p("537Server");
    p.GetInt(SEC_COMM, KEY_POLL, 0);
    p.GetString(SEC_COMM, KEY_PORT);
    std::vector<std::uint8_t> rect;
    p.GetBinary(SEC_WINDOW_POS, KEY_RECT, rect);
    return !p.GetString(SEC_FILES, KEY_PATH).empty() && !p.GetString(SEC_FILES, KEY_USER_MAP).empty();
}
