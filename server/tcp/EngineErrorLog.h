#pragma once
// The error log workbook (TCPError.xls) as the engine's start and stop use it: Start opens it,
// which writes the "537Server Startup" row; Stop inserts "537Server Exit". The workbook itself
// is built elsewhere; until it is wired the engine uses the stand-in, which writes nothing.
// User-interface thread.

#include <filesystem>
#include <string_view>

inline constexpr std::string_view ERROR_LOG_EXIT = "537Server Exit";

class EngineErrorLog {
public:
    virtual ~EngineErrorLog() = default;
    // Opens (or creates) the log in the data folder `folder` and writes its start-up row. A
    // missing driver is reported by the log itself; the start goes on either way.
    virtual void Open(const std::filesystem::path& folder) = 0;
    // Appends one row with `text`.
    virtual void Insert(std::string_view text) = 0;
    // A message box titled "Error" with the information icon and the platform's text for the
    // system error `code`. Must return at once, on any thread (the link thread calls it while
    // the user-interface thread may be waiting in Transact): the shell shows the box later.
    // The stand-in shows nothing.
    virtual void ShowSystemError(int /*code*/) {}
};

class NoEngineErrorLog final : public EngineErrorLog {
public:
    void Open(const std::filesystem::path&) override {}
    void Insert(std::string_view) override {}
};
