#include "server/tools/network/McuReaderKindNames.h"

const std::array<std::string_view, READER_KIND_COUNT>& McuReaderKindNames()
{
    static const std::array<std::string_view, READER_KIND_COUNT> names = {"??????", "537E", "316", "316N"};
    return names;
}
