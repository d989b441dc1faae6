/*
 * Decides whether a mapped block can be kept, fills a fresh one with defaults, and clears the
 * per-run state at a start. The layout mark links the first two: a rebuild writes it and the
 * validity check looks for it. The reset leaves the node table and settings alone, so it needs a
 * block that is already valid.
 */
#include "server/engine/ShareBlockDefaults.h"

#include "protocol/NetworkForm.h"

#include <atomic>
#include <cstring>

namespace {

constexpr std::int32_t DEFAULT_DAY_START = 239;     // 03:59
constexpr std::int32_t DEFAULT_DUTY_USERS = 5000;
constexpr std::uint8_t DEFAULT_FAIL_COUNT = 0xFF;   // not yet seen: its first answer is "back"
constexpr std::uint8_t DEFAULT_POLLED_NODE = 1;
// Written at every rebuild and read by nobody in the server; clients may.
constexpr std::int32_t REBUILD_79356 = 1572;
constexpr std::int32_t REBUILD_79364 = 2004;
constexpr std::int32_t REBUILD_79368 = 12;
constexpr std::int32_t REBUILD_79372 = 6;

} // namespace

bool ShareBlockLayoutValid(const ShareBlock& share, long long fileSize)
{
    return fileSize == static_cast<long long>(SHARE_BLOCK_SIZE) &&
           share.layoutCheck == static_cast<std::int32_t>(SHARE_BLOCK_SIZE);
}

void RebuildShareBlock(ShareBlock& share)
{
    // Fields not set below keep this zero as their default, among them dutyMethod, pollSuspend,
    // the mailbox states (MAILBOX_IDLE) and the ring slots (RING_END).
    std::memset(static_cast<void*>(&share), 0, sizeof share);
    share.dayStart = DEFAULT_DAY_START;
    std::memset(share.failCount, DEFAULT_FAIL_COUNT, sizeof share.failCount);
    share.networkForm = NET_FORM_5XX_6XXE;
    share.pollNode[DEFAULT_POLLED_NODE] = 1;
    share.reserved79356 = REBUILD_79356;
    share.dutyUsers = DEFAULT_DUTY_USERS;
    share.reserved79364 = REBUILD_79364;
    share.reserved79368 = REBUILD_79368;
    share.reserved79372 = REBUILD_79372;
    share.layoutCheck = static_cast<std::int32_t>(SHARE_BLOCK_SIZE);
}

bool FitsDataPath(std::string_view dataFolder)
{
    // The strict comparison leaves room for the NUL: 259 characters fit, 260 do not. An embedded
    // NUL is refused because readers would stop at it and see a shorter path.
    return dataFolder.size() < SHARE_PATH_SIZE && dataFolder.find('\0') == std::string_view::npos;
}

bool ResetShareBlockForStart(ShareBlock& share, std::string_view dataFolder)
{
    // Checked before anything is touched, so a refused folder leaves the mailboxes and the ring as
    // they were too.
    if (!FitsDataPath(dataFolder)) return false;
    for (std::size_t i = 0; i < SHARE_USERS; ++i) {
        share.SetMailboxState(i, MAILBOX_IDLE);
        share.userInfo[i][0] = 0;
        share.userEvent[i] = 0;
    }
    share.ringWrite = 0;
    for (std::size_t k = 0; k < RING_SLOTS; ++k) share.SetRingSlotState(k, RING_END);
    for (auto& reader : share.ringReader) std::atomic_ref<std::int32_t>(reader).store(0, std::memory_order_release);
    // Clearing the whole field supplies the terminating NUL, which the copy does not write, and
    // removes the tail of a longer earlier path.
    std::memset(share.dataPath, 0, sizeof share.dataPath);
    std::memcpy(share.dataPath, dataFolder.data(), dataFolder.size());
    return true;
}
