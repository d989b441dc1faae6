#pragma once
// The driver list of the workbook layer, in the form of the ODBC installer's list of installed
// drivers (each name ended by a NUL, the list ended by an empty name), and the search over such
// a list. The layer stands in for the one driver the system asks for.

#include <optional>
#include <string>
#include <string_view>

namespace platform {

inline constexpr std::string_view EXCEL_DRIVER_NAME = "Microsoft Excel Driver (*.xls)";
// The installer's list is read into a buffer of this size; names beyond it are not seen.
inline constexpr std::size_t DRIVER_LIST_MAX = 2000;

// The drivers the layer offers, as the installer lists them. Any thread.
std::string InstalledWorkbookDrivers();

// The first name in `driverList` that contains `wanted`, or an empty string. The walk ends at
// the empty name, at the end of the list or after DRIVER_LIST_MAX bytes; a list that could not
// be read (nullopt) gives an empty string.
std::string FindOdbcDriver(std::string_view wanted, const std::optional<std::string>& driverList);
// The same over the layer's own list.
std::string FindOdbcDriver(std::string_view wanted);

} // namespace platform
