#pragma once
// The system's requests to end (SIGTERM, SIGINT, SIGHUP: a kill, Ctrl-C, the end of the
// terminal or the desktop session) and the end of a child (SIGCHLD), turned into bytes on a
// pipe that the user-interface thread watches. The handlers only write one byte, so they are
// safe in any thread at any moment; the real work (the orderly shut-down, reaping) runs on
// the user-interface thread.

struct SignalsSeen {
    bool terminate = false;   // SIGTERM, SIGINT or SIGHUP arrived
    bool child = false;       // SIGCHLD arrived
};

class TerminationSignals {
public:
    // Installs the handlers (once per process). True when the pipe and the handlers are in
    // place. User-interface thread, before other threads start.
    static bool Install();
    // Readable while a signal waits; -1 before Install.
    static int Fd();
    // Reads what has arrived since the last call; never blocks.
    static SignalsSeen Drain();
};
