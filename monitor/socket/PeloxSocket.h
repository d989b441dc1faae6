/*
 * PeloxSocket: one TCP connection to a controller per socket object, for Kestrin's TCP/IP road.
 *
 * Requests go out framed as the server's TCP/IP road frames them, so the same controllers
 * answer: 0x7E, LEN, request (DID, CTL, data), XOR, SUM, 0x00. The reply is gathered from the
 * stream (bytes before 0x7E dropped, then LEN, then LEN bytes) and handed over whole, as
 * PeloxComm hands over a framed reply: 0x7E, LEN, the LEN bytes.
 *
 * Every function that takes a handle returns 0 at once when the handle is null. Byte counts pass
 * through a pointer to an unsigned 16-bit word. One socket object must not be used on two
 * threads at once; different objects share nothing. Every wait is bounded (connect 3 s, write
 * 5 s, reply 3.5 s). No signal is raised by a peer that went away.
 */
#ifndef PELOXSOCKET_H
#define PELOXSOCKET_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The opaque socket object behind every handle. */
typedef struct PeloxSocket PeloxSocket;

/* Status word bits of the last exchange, with the meaning PeloxComm gives them. */
#define PS_WRITTEN      0x001u /* the request was written */
#define PS_FRAME_OK     0x002u /* framed: a complete frame with good XOR and SUM; raw: bytes came */
#define PS_WRITE_FAILED 0x004u /* no connection, or the write failed or did not end within 5 s */
#define PS_FRAME_BAD    0x008u /* a complete frame came with a wrong XOR or SUM (or LEN below 2) */
#define PS_NO_REPLY     0x010u /* no complete reply within 3.5 s after the write */
#define PS_TOO_LONG     0x200u /* the request was too long (framed: over 250 bytes); nothing sent */
#define PS_PEER_CLOSED  0x800u /* the controller closed the connection during the exchange */
/* Not a result: set while a connection is open. */
#define PS_CONNECTED    0x10000u

/* Types for SetPSocketType. */
#define PS_TYPE_RAW     0
#define PS_TYPE_FRAMED  1

#define PS_MAX_FRAMED_REQUEST 250
#define PS_MAX_RAW_REQUEST    2048
/* A framed reply is at most 257 bytes; a raw reply at most 2047. */
#define PS_MAX_FRAMED_REPLY   257
#define PS_MAX_RAW_REPLY      2047

/* Readies the socket layer; 1. Pairs with PSocketCleanup. */
int32_t PSocketStartup(void);
/* Ends the socket layer's use; 1. */
int32_t PSocketCleanup(void);

/* A new socket object without a connection (framed type), or null when memory runs out. */
PeloxSocket* CreatePSocket(void);
/* Closes the connection if one is open and frees the object; 1. */
int32_t DeletePSocket(PeloxSocket* socket);

/* Connects to an IPv4 address (first octet in the highest byte) and TCP port 1..65535, closing
 * an earlier connection first; waits at most 3 s. 1 when connected, else 0. */
int32_t ConnectPSocket(PeloxSocket* socket, uint32_t address, int32_t port);
/* Closes the connection; 1, also when none was open. The address is forgotten. */
int32_t DisconnectPSocket(PeloxSocket* socket);

/* The status word (PS_ bits). */
uint32_t GetPSocketStatus(PeloxSocket* socket);

/* One exchange: writes the request (*count bytes; framed type frames it), then, when reply is
 * not null, waits up to 3.5 s for the reply and copies it to reply (framed: the whole frame,
 * good or bad; raw: what came until 25 ms of quiet). *count is the reply length afterwards, 0
 * when nothing was handed over. Input left over from an earlier exchange is discarded first. A
 * connection the controller closed is made again once, to the last connected address, before
 * the write. 1 when PS_FRAME_OK is set afterwards, else 0. */
int32_t ReadWritePSocket(PeloxSocket* socket, const uint8_t* request, uint8_t* reply, uint16_t* count);

/* Stores the type (PS_TYPE_RAW or PS_TYPE_FRAMED) for the next exchanges; 1, or 0 for
 * another value. */
int32_t SetPSocketType(PeloxSocket* socket, int32_t type);

#ifdef __cplusplus
}
#endif

#endif /* PELOXSOCKET_H */
