#pragma once
// The bytes a simulated node puts on the line for a reply body, with a fault applied.
// Pure functions of bytes; the line's thread calls them.

#include "sim/SimFault.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Frames `body` (DID, code, data; a relayed reply: inner LEN, DID, code, data) without a
// trailer, then applies `kind`: Silence gives no bytes; BadXor and BadSum change that byte;
// ExtraByte appends SIM_EXTRA_BYTE; WrongCode changes the code at body[codeAt] (see
// SimWrongCode); None and SlowBytes leave the frame as it is (the line paces slow bytes).
// Returns no bytes when the body does not fit a frame.
std::vector<std::uint8_t> BuildReplyFrame(const std::vector<std::uint8_t>& body, SimFaultKind kind,
                                          std::size_t codeAt);

// The reply code a WrongCode fault puts in place of `code`: RSP_ACK and RSP_DATA swap,
// RSP_ERROR becomes RSP_ACK, anything else RSP_ERROR.
std::uint8_t SimWrongCode(std::uint8_t code);
