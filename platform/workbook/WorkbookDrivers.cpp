/*
 * Builds the layer's own double-NUL driver list and searches such lists by substring; the
 * one-argument search runs over that built-in list.
 */
#include "platform/workbook/WorkbookDrivers.h"

#include <algorithm>

namespace platform {

std::string InstalledWorkbookDrivers()
{
    std::string list(EXCEL_DRIVER_NAME);
    // This NUL ends the name; the next one forms the empty name that stops the walk.
    list += '\0';
    list += '\0';
    return list;
}

std::string FindOdbcDriver(std::string_view wanted, const std::optional<std::string>& driverList)
{
    if (!driverList) return {};
    const std::string_view list = std::string_view(*driverList).substr(0, DRIVER_LIST_MAX);
    std::size_t at = 0;
    while (at < list.size()) {
        // A last name without its NUL gives npos, which min turns into the end of the list.
        const std::size_t end = std::min(list.find('\0', at), list.size());
        const std::string_view name = list.substr(at, end - at);
        if (name.empty()) break;
        if (name.find(wanted) != std::string_view::npos) return std::string(name);
        at = end + 1;
    }
    return {};
}

std::string FindOdbcDriver(std::string_view wanted)
{
    return FindOdbcDriver(wanted, InstalledWorkbookDrivers());
}

} // namespace platform
