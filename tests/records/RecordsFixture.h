#pragma once
// Helpers of the record tests: records written as the positions they fill, the times the
// cases use, whole-file reads.

#include "records/MessageRecord.h"
#include "tests/support/Hex.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace recordstest {

// A 100-byte record given as (position, hex bytes from there); every other byte 0.
inline std::string Sparse(std::initializer_list<std::pair<std::size_t, const char*>> parts)
{
    std::vector<std::uint8_t> r(MESSAGE_RECORD_SIZE, 0);
    for (const auto& [at, hex] : parts) {
        const auto bytes = testsupport::FromHex(hex);
        for (std::size_t i = 0; i < bytes.size(); ++i) r.at(at + i) = bytes[i];
    }
    return testsupport::ToHex(r);
}

inline std::string Hex(const MessageRecord& r)
{
    return testsupport::ToHex(r.data(), MESSAGE_RECORD_SIZE);
}

inline platform::LocalTime At(int year, int month, int day, int hour, int minute, int second, int weekday)
{
    platform::LocalTime t;
    t.year = year;
    t.month = month;
    t.day = day;
    t.hour = hour;
    t.minute = minute;
    t.second = second;
    t.weekday = weekday;
    return t;
}

// Saturday 1 March 2008, 08:15:40: the PC time of most cases; stamp bytes 28 0F 08 07 01 03 08.
inline platform::LocalTime Pc() { return At(2008, 3, 1, 8, 15, 40, 7); }

inline std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::filesystem::path& p, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A pause that only counts: the attempts of a file open without waiting.
struct CountingSleep {
    std::shared_ptr<std::vector<std::chrono::milliseconds>> pauses =
        std::make_shared<std::vector<std::chrono::milliseconds>>();
    void operator()(std::chrono::milliseconds d) const { pauses->push_back(d); }
};

inline std::filesystem::path DataFile(const char* name)
{
    return std::filesystem::path(RECORDS_DATA_DIR) / name;
}

} // namespace recordstest
