#pragma once
// The waits, attempts and bounds of the request file ClientEvent.sio, client and serving side.

#include <chrono>

// --- The client (a server in LINK_VIA_SERVER) ---

// After writing the request, before the first look for the answer.
inline constexpr std::chrono::milliseconds CLIENT_ANSWER_FIRST_WAIT{500};
// Between two looks at the file, and between two attempts to open it.
inline constexpr std::chrono::milliseconds CLIENT_ANSWER_POLL_WAIT{100};
// Looks at the file before the request counts as unanswered (6 s after the first wait).
inline constexpr int CLIENT_ANSWER_POLLS = 60;
// Failed opens of the file for reading, in all, before the client gives up.
inline constexpr int CLIENT_OPEN_ATTEMPTS = 10;

// --- The serving side (the link thread of the server whose data folder holds the file) ---

// Between two attempts to reopen the file for the answer.
inline constexpr std::chrono::milliseconds SERVING_REOPEN_WAIT{5};
// Attempts to reopen the file for the answer (about 0.5 s): the client deletes the file when
// it stops waiting, so an answer that cannot be written by then is dropped.
inline constexpr int SERVING_REOPEN_ATTEMPTS = 100;
// After writing the answer, before the pass ends.
inline constexpr std::chrono::milliseconds SERVING_AFTER_ANSWER_WAIT{100};
