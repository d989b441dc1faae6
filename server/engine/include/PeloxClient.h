/*
 * PeloxClient.h: what a client program on the server PC compiles against to use 537Server's
 * shared block: the names of the kernel objects, where they live, the offsets and sizes of the
 * shared block, the mailbox layout and the event ring. C and C++. docs/CLIENTS.md describes
 * the protocol step by step.
 *
 * Everything here is a stored format shared with programs outside the server: every value is
 * fixed. All integers in the block are little-endian; 32-bit fields are signed unless noted.
 */
#ifndef PELOX_CLIENT_H
#define PELOX_CLIENT_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define PELOX_STATIC_ASSERT(cond, text) static_assert(cond, text)
#else
#define PELOX_STATIC_ASSERT(cond, text) _Static_assert(cond, text)
#endif

/* --- Kernel objects ---------------------------------------------------------------------- */

/* Every object lives in the runtime folder: "$XDG_RUNTIME_DIR/PELOX" when XDG_RUNTIME_DIR is an
 * absolute path, else "/tmp/PELOX-<uid>" (the effective uid in decimal). The folder is 0700 and
 * every file in it 0600: only the user who runs the server can reach the objects. */
#define PELOX_RUNTIME_SUBDIR        "PELOX"
#define PELOX_RUNTIME_FALLBACK_FMT  "/tmp/PELOX-%u"

#define PELOX_SHARE_NAME            "VelmorShareMem"   /* the shared block (file mapping) */
#define PELOX_THREAD_EVENT_NAME     "McuThreadEvent"   /* set it to wake the link thread */
#define PELOX_SERVER_EVENT_NAME     "PeloxUser00Event" /* the server's own mailbox 0 */
#define PELOX_USER_EVENT_FMT        "PeloxUser%02dEvent" /* client i (1..19) creates and waits on it */
#define PELOX_REQUEST_SEMAPHORE     "VelmorSemaphore"  /* the server's dialogs; clients need not take it */
#define PELOX_MESSAGE_SEMAPHORE     "McuMsgServer"     /* guards the message files and the ring */

/* Files of one object called NAME in the runtime folder:
 *   NAME       lock file: its bytes carry the object's state as OFD locks (fcntl F_OFD_SETLK)
 *   NAME.sock  an event: datagram socket bound by the waiting side
 *   NAME.map   a file mapping: one line, the absolute path of the backing file (no newline) */
#define PELOX_MAP_SUFFIX            ".map"
#define PELOX_SOCK_SUFFIX           ".sock"
/* Lock bytes (one byte each, l_len 1) of a lock file. */
#define PELOX_LOCK_PRESENCE         0 /* every handle holds a read lock while it lives */
#define PELOX_LOCK_TAKEN            1 /* semaphore: a write lock while a handle holds it */
#define PELOX_LOCK_CREATOR          2 /* event: a write lock held by the waiting side */

/* --- The shared block ---------------------------------------------------------------------- */

#define PELOX_SHARE_SIZE            79800
#define PELOX_USERS                 20  /* user 0: the server's dialogs; 1..19: clients */
#define PELOX_NODES                 256
#define PELOX_SUB_NODES             256
#define PELOX_PATH_SIZE             260

#define PELOX_OFF_THREAD_EVENT      4     /* int32: nonzero while the server runs; not a handle */
#define PELOX_OFF_USER_EVENT        8     /* int32[20]: nonzero while the server has user i's event open */
#define PELOX_OFF_USER_INFO         88    /* 30 bytes per user; the server clears byte 0 at each start */
#define PELOX_USER_INFO_SIZE        30
#define PELOX_OFF_USER_PRESENT      688   /* uint8[20]: nonzero while client i is attached (client writes) */
#define PELOX_OFF_MAILBOX           708   /* 20 mailboxes of PELOX_MAILBOX_SIZE bytes */
#define PELOX_OFF_DUTY_METHOD       5828
#define PELOX_OFF_DAY_START         5832
#define PELOX_OFF_POLL_SUSPEND      5836
#define PELOX_OFF_EVENT_RING        5840  /* 20 slots, PELOX_RING_SLOT_STRIDE apart */
#define PELOX_OFF_RING_READER       7840  /* int32[20]: next slot user i reads, 0..19 */
#define PELOX_OFF_RING_WRITE        7920  /* int32: next slot to be written, 0..19 */
#define PELOX_OFF_DATA_PATH         7924  /* char[260], NUL-terminated */
#define PELOX_OFF_FAIL_COUNT        8184  /* uint8[256] */
#define PELOX_OFF_NETWORK_FORM      8440  /* int32: 0..3 */
#define PELOX_OFF_POLL_NODE         8444  /* int32[256] */
#define PELOX_OFF_NODE_TYPE         9468  /* int32[256] */
#define PELOX_OFF_READER_TYPE       10492 /* uint8[256] */
#define PELOX_OFF_SUB_NODE          10748 /* uint8[256][256] */
#define PELOX_OFF_TCP_NODE          76284 /* int32[256] */
#define PELOX_OFF_TCP_PORT          77308 /* int32[256] */
#define PELOX_OFF_TCP_ADDRESS       78332 /* uint32[256], first octet in the highest byte */
#define PELOX_OFF_DUTY_USERS        79360
#define PELOX_OFF_CHILD_STARTED     79388
#define PELOX_OFF_LAYOUT_CHECK      79788 /* int32: PELOX_SHARE_SIZE when the layout is valid */
#define PELOX_OFF_THREAD_ID         79796 /* uint32: the link thread's id */

/* --- Mailboxes ------------------------------------------------------------------------------ */

#define PELOX_MAILBOX_SIZE          256
#define PELOX_MAILBOX_IDLE          0
#define PELOX_MAILBOX_REQUEST       1 /* written by the user last, with release order */
#define PELOX_MAILBOX_DONE          2 /* written by the server last, with release order */
/* A request names DID and CTL and fits one frame: length 2 to 253. Any other length is
 * answered with length 0 and nothing is sent. */
#define PELOX_REQUEST_MIN           2
#define PELOX_REQUEST_MAX           253

/* Request: state, length n, then DID, CTL and data (n bytes).
 * Answer:  state, the reply's LEN (it counts XOR and SUM, which are not stored: LEN - 2 bytes
 *          follow; 0 = no reply), then DID, reply code, data. The bytes after the answer are 0. */
typedef struct PeloxMailbox {
    uint8_t state;
    uint8_t length;
    uint8_t data[254];
} PeloxMailbox;

PELOX_STATIC_ASSERT(sizeof(PeloxMailbox) == PELOX_MAILBOX_SIZE, "mailbox size");
PELOX_STATIC_ASSERT(offsetof(PeloxMailbox, state) == 0, "mailbox state");
PELOX_STATIC_ASSERT(offsetof(PeloxMailbox, length) == 1, "mailbox length");
PELOX_STATIC_ASSERT(offsetof(PeloxMailbox, data) == 2, "mailbox data");
PELOX_STATIC_ASSERT(PELOX_OFF_MAILBOX + PELOX_USERS * PELOX_MAILBOX_SIZE == PELOX_OFF_DUTY_METHOD,
                    "mailboxes end where dutyMethod begins");

/* --- Event ring ----------------------------------------------------------------------------- */

/* Slot k starts at PELOX_OFF_EVENT_RING + 100 k: state byte, reserved byte, then a 100-byte
 * message record. Slots are 100 bytes apart, so a record's bytes 98 and 99 lie under the next
 * slot's state and reserved byte and are not valid in the ring; the last slot's record holds
 * 98 bytes. */
#define PELOX_RING_SLOTS            20
#define PELOX_RING_SLOT_STRIDE      100
#define PELOX_RING_RECORD_OFFSET    2
#define PELOX_RING_RECORD_VALID     98  /* bytes of a ring record that are the record's own */
#define PELOX_RING_END              0   /* the next slot to be written: no newer record */
#define PELOX_RING_VALID            1   /* holds a record */
#define PELOX_RING_WRITING          2   /* being written */

PELOX_STATIC_ASSERT(PELOX_OFF_EVENT_RING + PELOX_RING_SLOTS * PELOX_RING_SLOT_STRIDE == PELOX_OFF_RING_READER,
                    "the ring ends where the reader positions begin");

/* Byte `off` of the block at `base` as a pointer of the given type. */
#define PELOX_AT(base, type, off) ((type*)((uint8_t*)(base) + (off)))

#endif /* PELOX_CLIENT_H */
