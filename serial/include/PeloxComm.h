/*
 * PeloxComm: one serial port per port object, for controller frames or raw bytes.
 *
 * A caller creates a port object, opens a port by its 0-based index (0 = "COM1"), then either
 * exchanges controller frames (framed mode: the library wraps the request into
 * 0x7E, LEN, request, XOR, SUM and assembles and checks the reply) or passes bytes through
 * unchanged (raw mode: modem commands, port monitoring). A reader thread per open port
 * receives all the time; a transaction writes and then waits for the reader's result.
 *
 * Every function that takes a handle returns 0 at once when the handle is null. Byte counts
 * pass through a pointer to an unsigned 16-bit word. Open, configure, transact, close and
 * delete of one port object must not run on two threads at once; ReadPComm and GetPCommStatus
 * may run on any thread.
 *
 * The numbers in brackets are the exports' ordinals on the system this interface comes from;
 * they are kept here for reference only: bind by name.
 */
#ifndef PELOXCOMM_H
#define PELOXCOMM_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The opaque port object behind every handle. */
typedef struct PeloxPort PeloxPort;

/* Status word bits: result of the last transaction and state of the framed parser. A bit stays
 * set until the next transaction or hand-over clears the word. */
#define SP_WRITTEN      0x001u /* the request was written */
#define SP_FRAME_OK     0x002u /* framed: a complete frame with good XOR and SUM; raw: bytes came */
#define SP_WRITE_FAILED 0x004u /* the write failed or did not complete within 5000 ms */
#define SP_FRAME_BAD    0x008u /* a complete frame came with a wrong XOR or SUM */
#define SP_NO_REPLY     0x010u /* no result within 3500 ms after the write */
#define SP_GOT_START    0x020u /* the parser has taken the start byte 0x7E */
#define SP_GOT_LEN      0x040u /* the parser has taken the length byte */
#define SP_SUM_ERROR    0x080u /* SUM of the received frame is wrong */
#define SP_XOR_ERROR    0x100u /* XOR of the received frame is wrong */
#define SP_TOO_LONG     0x200u /* the request was too long (framed: over 250 bytes); nothing sent */
#define SP_LINE_ERROR   0x400u /* a line error (framing, parity, overrun) ended a read; the port
                                  was purged */
/* The bits that end a transaction's wait for its reply. */
#define SP_RESULT_MASK  (SP_FRAME_OK | SP_FRAME_BAD | SP_NO_REPLY | SP_LINE_ERROR)

/* Comm types for SetCommType. */
#define SP_TYPE_RAW     0
#define SP_TYPE_FRAMED  1

/* Sizes. A framed request holds at most 250 bytes; a framed reply is at most 257 bytes
 * (0x7E, LEN up to 255, LEN bytes); a raw request at most 2048 and a raw reply at most 2047. */
#define SP_MAX_FRAMED_REQUEST 250
#define SP_MAX_FRAMED_REPLY   257
#define SP_MAX_RAW_REQUEST    2048
#define SP_MAX_RAW_REPLY      2047

/* [3] 1 when port index+1 exists and can be opened exclusively now (it is closed again at
 * once), else 0. Needs no port object. */
int32_t IsPortAvailable(int32_t portIndex);

/* [4] A new closed port object, or null when memory runs out. */
PeloxPort* CreatePPort(void);

/* [5] Closes the port if it is open and frees the object; 1. */
int32_t DeletePPort(PeloxPort* port);

/* [6] One transaction: writes the request (*count bytes; framed mode wraps it into a frame),
 * then, when reply is not null, waits up to 3500 ms for the reply and copies it to reply
 * (framed: the whole frame, good or bad, at most 257 bytes; raw: at most 2047 bytes).
 * *count is the reply length afterwards, 0 when nothing was handed over. 1 when SP_FRAME_OK
 * is set afterwards, else 0; GetPCommStatus tells why. */
int32_t ReadWritePComm(PeloxPort* port, const uint8_t* request, uint8_t* reply, uint16_t* count);

/* [7] Opens "COM<portIndex+1>" exclusively (an open port is closed first), in framed mode at
 * 9600 baud without parity, and starts its reader. 1 on success, else 0 (the object is then
 * closed). */
int32_t OpenPComm(PeloxPort* port, int32_t portIndex);

/* [8] Stops the reader and closes the port; 1, also when it was not open. */
int32_t ClosePComm(PeloxPort* port);

/* [9] The status word (SP_ bits). */
uint32_t GetPCommStatus(PeloxPort* port);

/* [10] Sets the baud rate (2400 to 57600; any other keeps the current rate), no parity; 1. */
int32_t ConfigPComm(PeloxPort* port, int32_t baud);

/* [11] Stores the comm type (SP_TYPE_RAW or SP_TYPE_FRAMED); it takes effect with the next
 * received chunk and the next transaction. 1. */
int32_t SetCommType(PeloxPort* port, int32_t commType);

/* [12] Sets baud rate and parity (0 none, 1 even, 2 odd; any other value keeps the current
 * parity); 1. */
int32_t ConfigPCommParity(PeloxPort* port, int32_t baud, int32_t parity);

/* [13] Hands over what the receive buffer holds: copies min(*count, held) bytes to buffer,
 * sets *count to the number held (more than the capacity tells how much was there; the rest
 * is discarded) and clears the status word. 1 when bytes were handed over, else 0 with
 * *count 0. Does not wait for data. */
int32_t ReadPComm(PeloxPort* port, uint8_t* buffer, uint16_t* count);

#ifdef __cplusplus
}
#endif

#endif /* PELOXCOMM_H */
