/*
 * Writes time-stamped rows to the error workbook and hands message boxes to a notifier. Open
 * stores the path, makes sure of the sheet and adds the start-up row; Insert and LogSocketError
 * append to the stored path, and while that is empty their rows are dropped. One mutex guards both
 * the path and the workbook, and no method holds it while calling another that locks it.
 */
#include "server/tcp/ErrorLog.h"

#include "platform/SocketKit.h"
#include "platform/workbook/Workbook.h"
#include "platform/workbook/WorkbookDrivers.h"

#include <cstdio>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Checks each part against its own range only: 31 February passes, second 60 does not.
bool IsRealTime(const platform::LocalTime& t)
{
    return t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= 31 && t.hour >= 0 && t.hour <= 23 &&
           t.minute >= 0 && t.minute <= 59 && t.second >= 0 && t.second <= 59 && t.year >= 0 && t.year <= 9999;
}

} // namespace

ErrorLog::ErrorLog() : ErrorLog(Parts{}) {}

// Each part left empty gets its default, so a caller can replace just the clock, the notifier or
// the driver list.
ErrorLog::ErrorLog(Parts parts)
    : drivers_(parts.drivers ? std::move(parts.drivers)
                             : [] { return std::optional<std::string>(platform::InstalledWorkbookDrivers()); }),
      notifier_(parts.notifier ? std::move(parts.notifier) : std::make_shared<SystemErrorQueue>()),
      clock_(parts.clock ? std::move(parts.clock) : std::make_shared<const platform::SystemClock>())
{
}

std::string ErrorLog::TimeText(const platform::LocalTime& t)
{
    const bool real = IsRealTime(t);
    char text[64];
    // One part out of range turns all six into -1, giving "-1--1--1 -1:-1:-1". The widths are
    // minimums: a year of 2024 keeps its four digits.
    std::snprintf(text, sizeof text, "%02d-%02d-%02d %02d:%02d:%02d", real ? t.year : -1, real ? t.month : -1,
                  real ? t.day : -1, real ? t.hour : -1, real ? t.minute : -1, real ? t.second : -1);
    return text;
}

std::string ErrorLog::SocketErrorMessage(int step, std::string_view hostText, std::uint32_t code)
{
    char kitText[KIT_ERROR_TEXT_MAX] = {};
    // Used when the kit has no text for the code, so the row still says something.
    if (!InetGetErrorString(code, kitText, static_cast<int>(sizeof kitText)))
        std::snprintf(kitText, sizeof kitText, "Unknown error %d", static_cast<int>(code));
    const std::string host(hostText);
    // The 32 extra bytes hold the brackets, the colon, a step of up to 11 characters, 8 hex digits
    // and the final zero. Step 3, host "nodeA" and code 255 begin "(03)nodeA:(FF)".
    std::vector<char> text(host.size() + sizeof kitText + 32);
    std::snprintf(text.data(), text.size(), "(%02d)%s:(%X)%s", step, host.c_str(), static_cast<unsigned>(code),
                  kitText);
    return text.data();
}

int ErrorLog::OpenErrorLog(std::string_view fileName, const fs::path& folder)
{
    // Tested before the path is stored: without a driver a fresh log keeps its empty path, and
    // later inserts do nothing.
    if (platform::FindOdbcDriver(platform::EXCEL_DRIVER_NAME, drivers_()).empty()) {
        notifier_->Notify({{}, std::string(DRIVER_MISSING_TEXT), MessageIcon::Error});
        return 0;
    }
    std::error_code ec;
    // The error_code form does not throw; if it fails, the base is empty and the file name is used
    // as a relative path.
    const fs::path base = folder.empty() ? fs::current_path(ec) : folder;
    const fs::path path = base / fs::path(std::string(fileName));
    {
        // Released before the two calls below, which lock the same mutex themselves.
        std::lock_guard lock(mutex_);
        path_ = path;
    }
    CreateTcpErrorFile(path);
    InsertTcpError(path, ERROR_LOG_STARTUP);
    return 1;
}

int ErrorLog::CreateTcpErrorFile(const fs::path& path)
{
    if (path.empty()) return 0;
    const std::vector<std::string> columns{std::string(TCP_ERROR_TIME_COLUMN), std::string(TCP_ERROR_MESSAGE_COLUMN)};
    std::lock_guard lock(mutex_);
    return platform::EnsureWorkbookSheet(path, TCP_ERROR_SHEET, columns) == platform::WorkbookEnsure::Failed ? 0 : 1;
}

int ErrorLog::InsertTcpError(const fs::path& path, std::string_view message)
{
    if (path.empty()) return 0;
    std::lock_guard lock(mutex_);
    // The clock is read under the lock, so rows are stamped in the order they are appended.
    const std::vector<platform::WorkbookCell> row{platform::WorkbookCell::Text(TimeText(clock_->Now())),
                                                  platform::WorkbookCell::Text(std::string(message))};
    return platform::AppendWorkbookRow(path, TCP_ERROR_SHEET, row) ? 1 : 0;
}

void ErrorLog::LogSocketError(int step, std::int64_t error, std::string_view hostText)
{
    // -1 asks for the last socket error, fetched before anything else here could change it. A code
    // of 0 logs nothing.
    const std::uint32_t code = error == -1 ? InetGetLastError() : static_cast<std::uint32_t>(error);
    if (code == 0) return;
    InsertTcpError(Path(), SocketErrorMessage(step, hostText, code));
}

void ErrorLog::ShowSystemError(int code)
{
    // Goes only to the notifier, without taking the mutex, so a slow workbook write on another
    // thread does not hold it up.
    notifier_->Notify({std::string(SYSTEM_ERROR_TITLE), SystemErrorText(code), MessageIcon::Information});
}

fs::path ErrorLog::Path() const
{
    // Returns a copy made under the lock, which the caller can use after the lock is gone.
    std::lock_guard lock(mutex_);
    return path_;
}

void ErrorLog::Open(const std::filesystem::path& folder)
{
    OpenErrorLog(TCP_ERROR_FILE, folder);
}

void ErrorLog::Insert(std::string_view text)
{
    InsertTcpError(Path(), text);
}
