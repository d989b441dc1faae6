// A string table (the built-in one and the language files).
#include "server/app/strings/StringTable.h"

bool FuzzStringTable(const std::uint8_t* data, std::size_t size)
{
    std::string error;
    const auto t = StringTable::Parse({reinterpret_cast<const char*>(data), size}, &error);
    if (t) t->Find("10007");
    return t.has_value();
}
