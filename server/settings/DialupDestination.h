#pragma once
// DialupDestination: the ".addr" file of one remote site, 336 bytes, no header: the network
// plan's file name (200 bytes, zero-terminated; a name in the data folder or a full path), the
// phone number (100 bytes, zero-terminated), a text field written "580917" when the record is
// made and otherwise only carried (20 bytes), and 16 zero bytes. Fields are read up to their
// first zero byte.
//
// A file of any other length is kept aside (platform::KeepFileAside) and rebuilt from the
// window's plan file and phone number. Every write replaces the file whole (temporary file and
// rename); Add creates its file whole and only under a free name (a temporary file linked into
// place), so a file that was not listed is never truncated and a kill leaves no empty file.

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

inline constexpr std::size_t DESTINATION_SIZE = 336;
inline constexpr std::size_t DESTINATION_PLAN_OFFSET = 0;
inline constexpr std::size_t DESTINATION_PLAN_FIELD = 200;
inline constexpr std::size_t DESTINATION_PHONE_OFFSET = 200;
inline constexpr std::size_t DESTINATION_PHONE_FIELD = 100;
inline constexpr std::size_t DESTINATION_MARK_OFFSET = 300;
inline constexpr std::size_t DESTINATION_MARK_FIELD = 20;
inline constexpr std::string_view DESTINATION_MARK = "580917";
inline constexpr std::string_view DESTINATION_EXTENSION = ".addr";

struct DialupDestination {
    std::array<char, DESTINATION_SIZE> bytes{};

    // A new record: the plan file and the phone number (each cut to its field less its
    // terminator) and "580917".
    static DialupDestination Make(std::string_view planFile, std::string_view phone);
    std::string PlanFile() const { return Field(DESTINATION_PLAN_OFFSET, DESTINATION_PLAN_FIELD); }
    std::string PhoneNumber() const { return Field(DESTINATION_PHONE_OFFSET, DESTINATION_PHONE_FIELD); }
    void SetPlanFile(std::string_view name) { SetField(DESTINATION_PLAN_OFFSET, DESTINATION_PLAN_FIELD, name); }
    void SetPhoneNumber(std::string_view phone) { SetField(DESTINATION_PHONE_OFFSET, DESTINATION_PHONE_FIELD, phone); }
    std::string_view View() const { return {bytes.data(), bytes.size()}; }

private:
    std::string Field(std::size_t at, std::size_t size) const;
    void SetField(std::size_t at, std::size_t size, std::string_view text);
};

// The record of `path`: read when the file has 336 bytes; otherwise (missing, empty, any other
// length) a record made from `planFile` and `phone` is written there, a file of the wrong
// length kept aside first. nullopt when the file can be neither read nor written.
std::optional<DialupDestination> ReadDestinationFile(const std::filesystem::path& path, std::string_view planFile,
                                                     std::string_view phone);
// Replaces `path` with the record. True on success; on failure the old file is as it was.
bool WriteDestinationFile(const std::filesystem::path& path, const DialupDestination& record);
// Creates `path` with the record, only when no file of that name exists. True when created.
bool CreateDestinationFile(const std::filesystem::path& path, const DialupDestination& record);
