#include "server/engine/UnacknowledgedDeletes.h"

#include <algorithm>

bool UnacknowledgedDeletes::IsRepeat(std::uint32_t source, const MessageRecord& r) const
{
    const auto it = events_.find(source);
    return it != events_.end() && std::equal(it->second.begin(), it->second.end(), r.bytes.begin());
}

void UnacknowledgedDeletes::Stored(std::uint32_t source, const MessageRecord& r)
{
    auto& kept = events_[source];
    std::copy_n(r.bytes.begin(), COMPARED, kept.begin());
}

void UnacknowledgedDeletes::DeleteAnswered(std::uint32_t source, bool acknowledged)
{
    if (acknowledged) events_.erase(source);
}
