#include "platform/NamedObject.h"

#include "platform/detail/ObjectFile.h"
#include "platform/detail/UniqueFd.h"

#include <fcntl.h>

namespace platform {

namespace {
constexpr std::size_t kMaxObjectName = 64;
} // namespace

bool IsValidObjectName(std::string_view name)
{
    if (name.empty() || name.size() > kMaxObjectName || name.front() == '.') return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == '-' || c == '.';
        if (!ok) return false;
    }
    return true;
}

bool NamedObjectExists(std::string_view name)
{
    const auto path = detail::ObjectPath(name);
    if (path.empty()) return false;
    detail::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY));
    if (!fd.Valid()) return false;
    // Our own open holds no lock, so any shared presence lock belongs to a live handle,
    // this process's handles included.
    return detail::OthersHoldLock(fd.Get(), detail::kPresenceByte);
}

} // namespace platform
