#pragma once
// What the event store's tests share besides the records fixture: a ShareBlock with the rebuild
// defaults of the fields the store reads.

#include "server/engine/ShareBlock.h"
#include "tests/records/RecordsFixture.h"

#include <cstdint>
#include <memory>

namespace recordstest {

// A zeroed block with the defaults a rebuild writes for the fields the store reads.
inline std::unique_ptr<ShareBlock> DefaultShare()
{
    auto share = std::make_unique<ShareBlock>();
    *share = ShareBlock{};
    share->networkForm = 1;
    share->dayStart = 239;
    share->dutyUsers = 5000;
    share->layoutCheck = static_cast<std::int32_t>(SHARE_BLOCK_SIZE);
    return share;
}

} // namespace recordstest
