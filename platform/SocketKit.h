#pragma once
// The sockets kit: TCP client connections behind the kit's function names and results, over
// POSIX sockets. A socket handle is a small positive number of the kit's own, never the
// descriptor itself, so a stale handle can never reach a descriptor the process has reused.
//
// Results follow the kit: a handle or -1, a byte count or -1, nonzero for "yes"/"done". After
// a failure InetGetLastError gives the reason as a kit code: 0x80040000 plus the Windows
// sockets number of the condition (10035 would block, 10061 connection refused ...).
//
// Threads: InetInitialize and InetUninitialize on one thread (the user-interface thread at
// start-up and exit); the other calls from any thread, but one handle is used by one thread
// at a time. The last error is kept per thread.

#include <chrono>
#include <cstddef>
#include <cstdint>

inline constexpr int INET_INVALID_SOCKET = -1;

// Kit error codes the callers test for; every other code is only shown (InetGetErrorString).
inline constexpr std::uint32_t INET_ERROR_WOULD_BLOCK = 0x80042733;  // no bytes yet: wait and read again
inline constexpr std::uint32_t INET_ERROR_IN_PROGRESS = 0x80042734;  // the same
inline constexpr std::uint32_t INET_ERROR_TIMED_OUT = 0x8004274C;    // the socket's time-out passed
inline constexpr std::uint32_t INET_ERROR_NOT_INITIALIZED = 0x8004276D;
inline constexpr std::uint32_t INET_ERROR_INVALID_HANDLE = 0x80042736;
inline constexpr std::uint32_t INET_ERROR_INVALID_ARGUMENT = 0x80042726;

// The longest wait a time-out may ask for; longer ones are cut to it.
inline constexpr std::chrono::seconds INET_MAX_TIMEOUT{3600};

// Makes the kit ready; nonzero when it is. Call once before any other call.
int InetInitialize();
// Closes every socket still open and ends the kit's readiness.
void InetUninitialize();

// Connects to the IPv4 address `host` ("%d.%d.%d.%d"; names are not looked up) on `port`
// (1..65535), waiting at most `timeoutSeconds` (at least 1) for the peer to accept. The new
// socket's read and write time-out starts as the same number of seconds. Returns the handle,
// or -1 (see InetGetLastError).
int InetConnectEx(const char* host, int port, int timeoutSeconds);
// Sets how long InetRead waits for bytes and InetWrite for room, in seconds; 0 makes both
// return at once (would block). Nonzero on success.
int InetSetTimeout(int socket, int seconds);
// Writes all `count` bytes within the socket's time-out. Returns count, or -1. Never raises
// SIGPIPE.
int InetWrite(int socket, const void* bytes, int count);
// Reads what has arrived, at most `size` bytes, waiting up to the socket's time-out for the
// first. Returns the bytes read; 0 when the peer has closed; -1 on error, with
// INET_ERROR_TIMED_OUT when nothing came in time and INET_ERROR_WOULD_BLOCK when the time-out
// is 0 and nothing is there. Never waits past the time-out.
int InetRead(int socket, void* buffer, int size);
// The calling thread's last kit error; 0 when the last call succeeded.
std::uint32_t InetGetLastError();
// Nonzero while the socket is open and its peer has neither closed nor reset it. Does not wait.
int InetIsConnected(int socket);
// Closes the socket. 0 when closed; nonzero when the close reported a failure. The handle is
// released in either case (the descriptor is never closed twice) and must not be used again.
int InetDisconnect(int socket);
// Discards every byte that has arrived and not been read. Does not wait. A peer's close seen
// here makes InetIsConnected report 0.
void InetFlush(int socket);
// The kit's text for an error code into `buffer` (cut to size - 1 bytes and NUL-ended).
// Nonzero when the kit has a text for the code; 0 (buffer untouched) when it has none.
int InetGetErrorString(std::uint32_t code, char* buffer, int size);
