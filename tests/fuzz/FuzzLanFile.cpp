// A .lan network plan file.
#include "server/settings/NetworkPlan.h"

bool FuzzLanFile(const std::uint8_t* data, std::size_t size)
{
    return NetworkPlan::Parse({reinterpret_cast<const char*>(data), size}).has_value();
}
