#pragma once
// The error log workbook: TCPError.xls in the data folder, sheet TCPERROR with the columns
// Time and Message, one row for the engine's start, one for its exit and one for each socket
// failure of the TCP/IP road. A workbook layer that lacks the Excel driver is reported once,
// at the opening; then every insert fails quietly, as does every other failure of the log.
//
// Threads: OpenErrorLog and the start and exit rows on the user-interface thread, socket
// failures on the link thread. Rows are appended one at a time under the log's lock, with the
// time taken inside it, so the rows stand in the order of their times and never mix; the
// workbook's file lock keeps other writers out.

#include "platform/Clock.h"
#include "server/tcp/EngineErrorLog.h"
#include "server/tcp/SocketErrorLog.h"
#include "server/tcp/SystemErrorNotifier.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

inline constexpr std::string_view TCP_ERROR_FILE = "TCPError.xls";
inline constexpr std::string_view TCP_ERROR_SHEET = "TCPERROR";
inline constexpr std::string_view TCP_ERROR_TIME_COLUMN = "Time";
inline constexpr std::string_view TCP_ERROR_MESSAGE_COLUMN = "Message";
inline constexpr std::string_view ERROR_LOG_STARTUP = "537Server Startup";
inline constexpr std::string_view DRIVER_MISSING_TEXT = "Microsoft Excel Driver (*.xls) not installed !";
inline constexpr std::string_view SYSTEM_ERROR_TITLE = "Error";
// The kit's error text is cut to this many bytes, its terminator included.
inline constexpr std::size_t KIT_ERROR_TEXT_MAX = 128;

class ErrorLog final : public EngineErrorLog, public SocketErrorLog {
public:
    struct Parts {
        // The installed drivers as the installer lists them (nullopt: the list could not be
        // read); empty: the workbook layer's own list.
        std::function<std::optional<std::string>()> drivers;
        // Where message boxes go; empty: a SystemErrorQueue nobody reads.
        std::shared_ptr<SystemErrorNotifier> notifier;
        // The PC's local time; empty: the system clock.
        std::shared_ptr<const platform::Clock> clock;
    };

    ErrorLog();
    explicit ErrorLog(Parts parts);

    // Finds the Excel driver (none: the message box DRIVER_MISSING_TEXT with the error icon,
    // and 0); sets the log's path to `folder` (empty: the current folder) / fileName; makes
    // sure the workbook has its sheet (CreateTcpErrorFile); writes the start-up row. 1 once
    // the path is set, whether or not the rows could be written.
    int OpenErrorLog(std::string_view fileName, const std::filesystem::path& folder = {});
    // Makes sure `path` is a workbook with the sheet TCPERROR and its two columns: created when
    // missing, the sheet added when it lacks it, a file that is no workbook kept aside and
    // replaced. 1, or 0 when none could be had.
    int CreateTcpErrorFile(const std::filesystem::path& path);
    // Appends the row (time of now, message) to `path`. 1, or 0 on any failure (no path, no
    // workbook, file locked or unwritable).
    int InsertTcpError(const std::filesystem::path& path, std::string_view message);
    // A socket failure at `step`: error -1 is the calling thread's last kit error, 0 writes
    // nothing; otherwise the row "(%02d)%s:(%X)%s" with the step, the host text, the code in
    // hexadecimal and the kit's text for it ("Unknown error %d" when it has none).
    void LogSocketError(int step, std::int64_t error, std::string_view hostText) override;
    // A message box titled "Error" with the information icon and the platform's text for the
    // system error `code`; returns at once.
    void ShowSystemError(int code) override;

    // The workbook's path; empty until OpenErrorLog found the driver.
    std::filesystem::path Path() const;

    // As the engine's start and stop use the log: OpenErrorLog(TCP_ERROR_FILE) in the data
    // folder, and a row into the opened log.
    void Open(const std::filesystem::path& folder) override;
    void Insert(std::string_view text) override;

    // "%04d-%02d-%02d %02d:%02d:%02d"; -1 for each part of a time that is not a real one.
    static std::string TimeText(const platform::LocalTime& t);
    // The message of a socket failure, as LogSocketError writes it.
    static std::string SocketErrorMessage(int step, std::string_view hostText, std::uint32_t code);

private:
    std::function<std::optional<std::string>()> drivers_;
    std::shared_ptr<SystemErrorNotifier> notifier_;
    std::shared_ptr<const platform::Clock> clock_;

    mutable std::mutex mutex_;   // the path, and one row at a time
    std::filesystem::path path_;
};
