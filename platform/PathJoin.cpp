/*
 * Adds a separator only where a non-empty folder lacks one, so an empty folder yields the bare
 * name, not "/name".
 */
#include "platform/PathJoin.h"

#include <algorithm>
#include <string>

namespace platform {

std::filesystem::path JoinPath(std::string_view folder, std::string_view name)
{
    std::string joined(folder);
    if (!joined.empty() && joined.back() != '/' && joined.back() != '\\') joined += '/';
    joined += name;
    std::replace(joined.begin(), joined.end(), '\\', '/');
    return joined;
}

} // namespace platform
