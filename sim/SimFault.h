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
};

struct SimFault {
    SimFaultKind kind = SimFaultKind::None;
    int times = -1;                           // replies it applies to; -1 = until switched off
                                              // (a silenced reply counts as one)
    std::chrono::milliseconds gap{50};        // SlowBytes only
    std::uint8_t ctl = 0;                     // Lost only: 0 every request, else only those with this CTL
};
