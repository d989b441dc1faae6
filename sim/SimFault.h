#pragma once
// Faults a test switches on per simulated node. The simulator stays honest: it only knows the
// protocol, never what the code under test expects.

#include <chrono>
#include <cstdint>

enum class SimFaultKind {
    None,
    Silence,    // no reply at all
    BadXor,     // reply with its XOR byte wrong (SUM matches the bytes sent)
    BadSum,     // reply with its SUM byte wrong (XOR right)
    ExtraByte,  // one byte more after SUM (SIM_EXTRA_BYTE)
    SlowBytes,  // the reply's bytes with `gap` between each two
    WrongCode,  // reply code changed: RSP_ACK <-> RSP_DATA, RSP_ERROR -> RSP_ACK, others -> RSP_ERROR
    Lost,       // the request is lost on the line: the node neither takes it nor answers
    ErrorReply, // RSP_ERROR without data in place of the reply
    AckWithData,// RSP_ACK followed by one data byte 0x00
    ShortData,  // the reply's last data byte left out
    SilentFromPoint,  // no reply to an I/O point read or write [1][p] with p >= `from`
};

struct SimFault {
    SimFaultKind kind = SimFaultKind::None;
    int times = -1;                           // replies it applies to; -1 = until switched off
                                              // (a silenced reply counts as one)
    std::chrono::milliseconds gap{50};        // SlowBytes only
    int command = -1;                         // only replies to requests with this CTL; -1 all
                                              // (on the line; replies to other commands pass
                                              // untouched and do not count)
    int from = 0;                             // SilentFromPoint: the first point not answered
};

// The fault applies to the reply to request body (DID, CTL, data) of `n` bytes.
bool SimFaultApplies(const SimFault& fault, const unsigned char* body, unsigned long n);
