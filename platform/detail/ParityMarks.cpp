/*
 * Runs the input through a three-state machine that drops the marks and copies the data bytes. The
 * state outlives each call, so a caller continues a split mark just by passing the next bytes.
 */
#include "platform/detail/ParityMarks.h"

namespace platform::detail {

ParityMarkDecoder::Result ParityMarkDecoder::Decode(const std::uint8_t* in, std::size_t n, std::uint8_t* out)
{
    Result r;
    while (r.consumed < n) {
        const std::uint8_t c = in[r.consumed++];
        switch (state_) {
        case State::Data:
            if (c == 0xFF) state_ = State::Mark;
            else out[r.produced++] = c;
            break;
        case State::Mark:
            if (c == 0x00) {
                state_ = State::MarkZero;
            } else {
                out[r.produced++] = c;   // 0xFF 0xFF: a literal 0xFF
                state_ = State::Data;
            }
            break;
        // The faulty byte is counted as consumed but not written: 41 FF 00 42 gives consumed 4,
        // produced 1 and lineError.
        case State::MarkZero:
            state_ = State::Data;
            r.lineError = true;
            return r;
        }
    }
    return r;
}

} // namespace platform::detail
