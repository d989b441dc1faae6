#pragma once
// The ShareBlock: the 79800-byte block, mapped from a file, that the engine shares with the
// client programs on this PC and with the port monitor. Every offset, width and reserved byte
// is fixed, since programs outside this system read it. All integers are little-endian, 32-bit
// fields signed unless noted. Everything in it is outside input: other programs write it, so
// readers check ranges before they index with a value taken from it.
//
// The NodeTable is the per-node part: failCount, pollNode, nodeType, readerType, subNode,
// tcpNode, tcpPort, tcpAddress.

#include "server/engine/include/PeloxClient.h"

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

static_assert(std::endian::native == std::endian::little,
              "the ShareBlock is little-endian and is mapped as it lies in memory");

inline constexpr std::size_t SHARE_BLOCK_SIZE = 79800;
inline constexpr std::size_t SHARE_USERS = 20;       // user 0: the server's dialogs; 1..19: clients
inline constexpr std::size_t SHARE_NODES = 256;
inline constexpr std::size_t SHARE_SUB_NODES = 256;  // readers behind one network controller
inline constexpr std::size_t SHARE_PATH_SIZE = 260;

inline constexpr std::uint8_t MAILBOX_IDLE = 0;
inline constexpr std::uint8_t MAILBOX_REQUEST = 1;  // a request waits
inline constexpr std::uint8_t MAILBOX_DONE = 2;     // answered

// The request and reply slot of one user.
struct Mailbox {
    std::uint8_t state;   // MAILBOX_*
    std::uint8_t length;  // request: its length n; answer: the reply's LEN, 0 = no reply
    std::uint8_t data[254]; // request: DID, CTL, data; answer: DID, reply code, data
};
static_assert(sizeof(Mailbox) == 256);
static_assert(offsetof(Mailbox, state) == 0);
static_assert(offsetof(Mailbox, length) == 1);
static_assert(offsetof(Mailbox, data) == 2);

// The EventRing: 20 slots 100 bytes apart, each a state byte, a reserved byte and from byte 2
// a 100-byte MessageRecord. A record therefore runs two bytes into the next slot: its bytes 98
// and 99 share storage with that slot's state and reserved byte, and the record of the last
// slot is cut to 98 bytes, ending where ringReader[0] begins. The ring is kept as raw bytes and
// reached through ShareBlock's accessors, which never step outside it.
inline constexpr std::size_t RING_SLOTS = 20;
inline constexpr std::size_t RING_SLOT_STRIDE = 100;
inline constexpr std::size_t RING_RECORD_OFFSET = 2;
inline constexpr std::size_t RING_RECORD_SIZE = 100;
inline constexpr std::size_t RING_AREA_SIZE = RING_SLOTS * RING_SLOT_STRIDE;

inline constexpr std::uint8_t RING_END = 0;      // the next slot to be written: no newer record
inline constexpr std::uint8_t RING_VALID = 1;    // holds a record
inline constexpr std::uint8_t RING_WRITING = 2;  // being written

struct ShareBlock {
    std::int32_t reserved0;                            // not used by the server
    std::int32_t threadEvent;                          // handle of "McuThreadEvent"
    std::int32_t userEvent[SHARE_USERS];               // 0: "PeloxUser00Event"; i: client i's open event, else 0
    std::uint8_t userInfo[SHARE_USERS][30];            // the server only clears byte 0 at each start
    std::uint8_t userPresent[SHARE_USERS];             // nonzero while client i is attached
    Mailbox mailbox[SHARE_USERS];
    std::int32_t dutyMethod;                           // 1: by duty type; other: earliest and latest times (default 0)
    std::int32_t dayStart;                             // minute at which the attendance day changes (default 239)
    std::int32_t pollSuspend;                          // nonzero: no node is polled (default 0)
    std::uint8_t eventRing[RING_AREA_SIZE];            // see the accessors below
    std::int32_t ringReader[SHARE_USERS];              // next slot user i reads, 0..19
    std::int32_t ringWrite;                            // next slot to be written, 0..19
    char dataPath[SHARE_PATH_SIZE];                    // the data folder, NUL-terminated
    std::uint8_t failCount[SHARE_NODES];               // failed polls in a row, 0..3 (default 0xFF)
    std::int32_t networkForm;                          // NET_FORM_* (default 1)
    std::int32_t pollNode[SHARE_NODES];                // nonzero: node n is polled (default: node 1)
    std::int32_t nodeType[SHARE_NODES];                // controller type 0..17
    std::uint8_t readerType[SHARE_NODES];              // readers behind network controller n: 0 none, 1 537E, 2 316, 3 316N
    std::uint8_t subNode[SHARE_NODES][SHARE_SUB_NODES];// reader k behind network controller n, 0 = none
    std::int32_t tcpNode[SHARE_NODES];                 // nonzero: node n is reached over TCP/IP
    std::int32_t tcpPort[SHARE_NODES];
    std::uint32_t tcpAddress[SHARE_NODES];             // IPv4, first octet in the highest byte
    std::int32_t reserved79356;                        // written at rebuild (1572), not read
    std::int32_t dutyUsers;                            // users per attendance file (default 5000)
    std::int32_t reserved79364;                        // written at rebuild (2004), not read
    std::int32_t reserved79368;                        // written at rebuild (12), not read
    std::int32_t reserved79372;                        // written at rebuild (6), not read
    std::int32_t reserved79376;                        // written at rebuild (0), not read
    std::int16_t reserved79380[4];                     // written at rebuild (0), not read
    std::int32_t childStarted;                         // 1 when the start-up started the child program
    std::uint8_t reserved79392[396];                   // not used by the server
    std::int32_t layoutCheck;                          // SHARE_BLOCK_SIZE when the layout is valid
    std::int32_t reserved79792;                        // not used by the server
    std::uint32_t threadId;                            // the link thread's identifier

    // The state bytes (mailbox states, ring slot states, client presence) are how the block's
    // users hand data to each other without a lock: a writer fills the data first and then
    // stores the state with release order; a reader loads the state with acquire order and
    // only then reads the data. Any thread, any process.

    // State of mailbox i (0..19); MAILBOX_IDLE for a mailbox outside the block.
    std::uint8_t MailboxState(std::size_t i) const
    {
        return i < SHARE_USERS ? LoadState(mailbox[i].state) : MAILBOX_IDLE;
    }
    void SetMailboxState(std::size_t i, std::uint8_t state)
    {
        if (i < SHARE_USERS) StoreState(mailbox[i].state, state);
    }
    // True while client i (1..19) has marked itself present.
    bool UserPresent(std::size_t i) const { return i < SHARE_USERS && LoadState(userPresent[i]) != 0; }
    void SetUserPresent(std::size_t i, bool present)
    {
        if (i < SHARE_USERS) StoreState(userPresent[i], present ? 1 : 0);
    }

    // State byte of ring slot k (0..19); 0 for a slot outside the ring.
    std::uint8_t RingSlotState(std::size_t k) const
    {
        return k < RING_SLOTS ? LoadState(eventRing[k * RING_SLOT_STRIDE]) : 0;
    }
    void SetRingSlotState(std::size_t k, std::uint8_t state)
    {
        if (k < RING_SLOTS) StoreState(eventRing[k * RING_SLOT_STRIDE], state);
    }
    // How many record bytes slot k holds: 100, the last slot 98, outside the ring 0.
    static constexpr std::size_t RingRecordCapacity(std::size_t k)
    {
        if (k >= RING_SLOTS) return 0;
        const std::size_t start = k * RING_SLOT_STRIDE + RING_RECORD_OFFSET;
        return start + RING_RECORD_SIZE <= RING_AREA_SIZE ? RING_RECORD_SIZE : RING_AREA_SIZE - start;
    }
    // The record storage of slot k (RingRecordCapacity(k) bytes; empty outside the ring).
    std::span<std::uint8_t> RingRecord(std::size_t k)
    {
        return {eventRing + (k < RING_SLOTS ? k * RING_SLOT_STRIDE + RING_RECORD_OFFSET : 0),
                RingRecordCapacity(k)};
    }
    std::span<const std::uint8_t> RingRecord(std::size_t k) const
    {
        return {eventRing + (k < RING_SLOTS ? k * RING_SLOT_STRIDE + RING_RECORD_OFFSET : 0),
                RingRecordCapacity(k)};
    }

private:
    static std::uint8_t LoadState(const std::uint8_t& b)
    {
        // atomic_ref needs a non-const object; the load does not write.
        return std::atomic_ref<std::uint8_t>(const_cast<std::uint8_t&>(b)).load(std::memory_order_acquire);
    }
    static void StoreState(std::uint8_t& b, std::uint8_t v)
    {
        std::atomic_ref<std::uint8_t>(b).store(v, std::memory_order_release);
    }
};

// The words and bytes that the shell, a dialog's worker and the link thread of this process
// share besides the states (the network plan, the node table with its failure counts,
// pollSuspend, the attendance words) are read and written whole, one element at a time, through
// these. No data hangs on them, so relaxed order is enough; each element is aligned to its size.
template <class T>
T ShareLoad(const T& field)
{
    // atomic_ref needs a non-const object; the load does not write.
    return std::atomic_ref<T>(const_cast<T&>(field)).load(std::memory_order_relaxed);
}
template <class T>
void ShareStore(T& field, T value)
{
    std::atomic_ref<T>(field).store(value, std::memory_order_relaxed);
}
// Element-wise copies between the block and the caller's copy of one of its tables; the
// shorter of the two lengths is copied.
template <class T>
void ShareCopyOut(std::span<const T> from, std::span<T> to)
{
    for (std::size_t i = 0; i < from.size() && i < to.size(); ++i) to[i] = ShareLoad(from[i]);
}
template <class T>
void ShareCopyIn(std::span<const T> from, std::span<T> to)
{
    for (std::size_t i = 0; i < from.size() && i < to.size(); ++i) ShareStore(to[i], from[i]);
}
// The readers' table as one run of 65536 bytes, reader k of controller n at 256n + k.
inline std::span<std::uint8_t> SubNodeBytes(ShareBlock& b) { return {&b.subNode[0][0], sizeof b.subNode}; }
inline std::span<const std::uint8_t> SubNodeBytes(const ShareBlock& b) { return {&b.subNode[0][0], sizeof b.subNode}; }

static_assert(std::is_standard_layout_v<ShareBlock>);
static_assert(std::is_trivially_copyable_v<ShareBlock>);
static_assert(sizeof(ShareBlock) == SHARE_BLOCK_SIZE);
static_assert(ShareBlock::RingRecordCapacity(18) == 100 && ShareBlock::RingRecordCapacity(19) == 98);

// Every offset of the layout; arrays also by their size, so element i sits where it must.
static_assert(offsetof(ShareBlock, reserved0) == 0);
static_assert(offsetof(ShareBlock, threadEvent) == 4);
static_assert(offsetof(ShareBlock, userEvent) == 8 && sizeof(ShareBlock::userEvent) == 4 * 20);
static_assert(offsetof(ShareBlock, userInfo) == 88 && sizeof(ShareBlock::userInfo) == 30 * 20);
static_assert(offsetof(ShareBlock, userPresent) == 688 && sizeof(ShareBlock::userPresent) == 20);
static_assert(offsetof(ShareBlock, mailbox) == 708 && sizeof(ShareBlock::mailbox) == 256 * 20);
static_assert(offsetof(ShareBlock, dutyMethod) == 5828);
static_assert(offsetof(ShareBlock, dayStart) == 5832);
static_assert(offsetof(ShareBlock, pollSuspend) == 5836);
static_assert(offsetof(ShareBlock, eventRing) == 5840 && sizeof(ShareBlock::eventRing) == 100 * 20);
static_assert(offsetof(ShareBlock, ringReader) == 7840 && sizeof(ShareBlock::ringReader) == 4 * 20);
static_assert(offsetof(ShareBlock, ringWrite) == 7920);
static_assert(offsetof(ShareBlock, dataPath) == 7924 && sizeof(ShareBlock::dataPath) == 260);
static_assert(offsetof(ShareBlock, failCount) == 8184 && sizeof(ShareBlock::failCount) == 256);
static_assert(offsetof(ShareBlock, networkForm) == 8440);
static_assert(offsetof(ShareBlock, pollNode) == 8444 && sizeof(ShareBlock::pollNode) == 4 * 256);
static_assert(offsetof(ShareBlock, nodeType) == 9468 && sizeof(ShareBlock::nodeType) == 4 * 256);
static_assert(offsetof(ShareBlock, readerType) == 10492 && sizeof(ShareBlock::readerType) == 256);
static_assert(offsetof(ShareBlock, subNode) == 10748 && sizeof(ShareBlock::subNode) == 65536);
static_assert(offsetof(ShareBlock, tcpNode) == 76284 && sizeof(ShareBlock::tcpNode) == 4 * 256);
static_assert(offsetof(ShareBlock, tcpPort) == 77308 && sizeof(ShareBlock::tcpPort) == 4 * 256);
static_assert(offsetof(ShareBlock, tcpAddress) == 78332 && sizeof(ShareBlock::tcpAddress) == 4 * 256);
static_assert(offsetof(ShareBlock, reserved79356) == 79356);
static_assert(offsetof(ShareBlock, dutyUsers) == 79360);
static_assert(offsetof(ShareBlock, reserved79364) == 79364);
static_assert(offsetof(ShareBlock, reserved79368) == 79368);
static_assert(offsetof(ShareBlock, reserved79372) == 79372);
static_assert(offsetof(ShareBlock, reserved79376) == 79376);
static_assert(offsetof(ShareBlock, reserved79380) == 79380 && sizeof(ShareBlock::reserved79380) == 2 * 4);
static_assert(offsetof(ShareBlock, childStarted) == 79388);
static_assert(offsetof(ShareBlock, reserved79392) == 79392 && sizeof(ShareBlock::reserved79392) == 396);
static_assert(offsetof(ShareBlock, layoutCheck) == 79788);
static_assert(offsetof(ShareBlock, reserved79792) == 79792);
static_assert(offsetof(ShareBlock, threadId) == 79796);

// The block as client programs see it (server/engine/include/PeloxClient.h) is this layout.
static_assert(SHARE_BLOCK_SIZE == PELOX_SHARE_SIZE && SHARE_USERS == PELOX_USERS && SHARE_PATH_SIZE == PELOX_PATH_SIZE);
static_assert(offsetof(ShareBlock, threadEvent) == PELOX_OFF_THREAD_EVENT);
static_assert(offsetof(ShareBlock, userEvent) == PELOX_OFF_USER_EVENT);
static_assert(offsetof(ShareBlock, userInfo) == PELOX_OFF_USER_INFO && sizeof(ShareBlock::userInfo[0]) == PELOX_USER_INFO_SIZE);
static_assert(offsetof(ShareBlock, userPresent) == PELOX_OFF_USER_PRESENT);
static_assert(offsetof(ShareBlock, mailbox) == PELOX_OFF_MAILBOX && sizeof(Mailbox) == sizeof(PeloxMailbox));
static_assert(offsetof(ShareBlock, dutyMethod) == PELOX_OFF_DUTY_METHOD);
static_assert(offsetof(ShareBlock, dayStart) == PELOX_OFF_DAY_START);
static_assert(offsetof(ShareBlock, pollSuspend) == PELOX_OFF_POLL_SUSPEND);
static_assert(offsetof(ShareBlock, eventRing) == PELOX_OFF_EVENT_RING);
static_assert(offsetof(ShareBlock, ringReader) == PELOX_OFF_RING_READER);
static_assert(offsetof(ShareBlock, ringWrite) == PELOX_OFF_RING_WRITE);
static_assert(offsetof(ShareBlock, dataPath) == PELOX_OFF_DATA_PATH);
static_assert(offsetof(ShareBlock, failCount) == PELOX_OFF_FAIL_COUNT);
static_assert(offsetof(ShareBlock, networkForm) == PELOX_OFF_NETWORK_FORM);
static_assert(offsetof(ShareBlock, pollNode) == PELOX_OFF_POLL_NODE);
static_assert(offsetof(ShareBlock, nodeType) == PELOX_OFF_NODE_TYPE);
static_assert(offsetof(ShareBlock, readerType) == PELOX_OFF_READER_TYPE);
static_assert(offsetof(ShareBlock, subNode) == PELOX_OFF_SUB_NODE);
static_assert(offsetof(ShareBlock, tcpNode) == PELOX_OFF_TCP_NODE);
static_assert(offsetof(ShareBlock, tcpPort) == PELOX_OFF_TCP_PORT);
static_assert(offsetof(ShareBlock, tcpAddress) == PELOX_OFF_TCP_ADDRESS);
static_assert(offsetof(ShareBlock, dutyUsers) == PELOX_OFF_DUTY_USERS);
static_assert(offsetof(ShareBlock, childStarted) == PELOX_OFF_CHILD_STARTED);
static_assert(offsetof(ShareBlock, layoutCheck) == PELOX_OFF_LAYOUT_CHECK);
static_assert(offsetof(ShareBlock, threadId) == PELOX_OFF_THREAD_ID);
static_assert(MAILBOX_IDLE == PELOX_MAILBOX_IDLE && MAILBOX_REQUEST == PELOX_MAILBOX_REQUEST &&
              MAILBOX_DONE == PELOX_MAILBOX_DONE);
static_assert(RING_SLOTS == PELOX_RING_SLOTS && RING_SLOT_STRIDE == PELOX_RING_SLOT_STRIDE &&
              RING_RECORD_OFFSET == PELOX_RING_RECORD_OFFSET);
static_assert(RING_END == PELOX_RING_END && RING_VALID == PELOX_RING_VALID && RING_WRITING == PELOX_RING_WRITING);

// What the engine mirrors into threadEvent and userEvent[i] while it holds the event open:
// nonzero values that name its private handle and mean nothing outside the engine. The
// engine never reads them back (a client could have written any number there).
inline constexpr std::int32_t SHARE_THREAD_EVENT_MIRROR = 0x100;
inline constexpr std::int32_t SHARE_USER_EVENT_MIRROR = 0x200;   // + i
