/*
 * Checks the length before EncodeFrame frames the request; Transact takes 0 as too long and writes
 * nothing.
 */
#include "serial/RequestFrame.h"

#include "serial/SerialTimings.h"
#include "protocol/ControllerFrame.h"

namespace serial {

std::size_t BuildRequestFrame(const std::uint8_t* request, std::size_t n, std::uint8_t* out, std::size_t outSize)
{
    if (n > kMaxFramedRequest) return 0;
    return EncodeFrame(request, n, out, outSize, false);
}

} // namespace serial
