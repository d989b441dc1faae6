#pragma once
// Decoding of the marks the tty layer puts into the input when parity checking is on
// (INPCK and PARMRK, with IGNPAR and ISTRIP off):
//   0xFF 0xFF   a data byte 0xFF;
//   0xFF 0x00 x a byte x received with a parity or framing error (a break arrives as x = 0).
// A mark may be split between two reads, so the decoder keeps its state between calls. Pure:
// no I/O; the serial device feeds it from its read thread.

#include <cstddef>
#include <cstdint>

namespace platform::detail {

class ParityMarkDecoder {
public:
    struct Result {
        std::size_t consumed = 0;   // input bytes used
        std::size_t produced = 0;   // data bytes written to out (never more than consumed)
        bool lineError = false;     // a marked error ended the decoding; its bytes are consumed
    };

    // Decodes in[0..n) into out, which has room for n bytes. Stops right after a marked error;
    // the caller then drops what is left of its input. A 0xFF followed by a byte other than
    // 0x00 or 0xFF is not something the tty layer produces; the 0xFF is dropped.
    Result Decode(const std::uint8_t* in, std::size_t n, std::uint8_t* out);
    // Forgets a partly received mark (after a purge or a change of settings).
    void Reset() { state_ = State::Data; }

private:
    enum class State { Data, Mark, MarkZero };
    State state_ = State::Data;
};

} // namespace platform::detail
