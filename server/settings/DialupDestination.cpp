#include "server/settings/DialupDestination.h"

#include "platform/AtomicFile.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <system_error>

DialupDestination DialupDestination::Make(std::string_view planFile, std::string_view phone)
{
    DialupDestination d;
    d.SetPlanFile(planFile);
    d.SetPhoneNumber(phone);
    d.SetField(DESTINATION_MARK_OFFSET, DESTINATION_MARK_FIELD, DESTINATION_MARK);
    return d;
}

// Ends at the first NUL, or after `size` bytes when the field has none, so an unterminated field
// does not run into the next.
std::string DialupDestination::Field(std::size_t at, std::size_t size) const
{
    const char* begin = bytes.data() + at;
    return std::string(begin, std::find(begin, begin + size, '\0'));
}

// Clears the whole field first, so nothing of a longer old text remains, and copies at most size -
// 1 bytes to keep a final NUL: a field of 8 takes 7 characters. `size` must be at least 1, as 0 -
// 1 would wrap.
void DialupDestination::SetField(std::size_t at, std::size_t size, std::string_view text)
{
    std::fill_n(bytes.data() + at, size, '\0');
    std::memcpy(bytes.data() + at, text.data(), std::min(text.size(), size - 1));
}

std::optional<DialupDestination> ReadDestinationFile(const std::filesystem::path& path, std::string_view planFile,
                                                     std::string_view phone)
{
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (!ec && size == DESTINATION_SIZE) {
        std::ifstream in(path, std::ios::binary);
        DialupDestination d;
        if (in.read(d.bytes.data(), static_cast<std::streamsize>(d.bytes.size()))) return d;
        // A file of the right length that cannot be read is not rebuilt, so its contents are not
        // replaced.
        return std::nullopt;
    }
    // Missing or of another length: rebuilt, what was there kept aside.
    if (!ec && size > 0 && !platform::KeepFileAside(path)) return std::nullopt;
    DialupDestination d = DialupDestination::Make(planFile, phone);
    if (!WriteDestinationFile(path, d)) return std::nullopt;
    return d;
}

bool WriteDestinationFile(const std::filesystem::path& path, const DialupDestination& record)
{
    return platform::ReplaceFileAtomically(path, record.View());
}

bool CreateDestinationFile(const std::filesystem::path& path, const DialupDestination& record)
{
    return platform::CreateFileAtomically(path, record.View());
}
