#pragma once
// The kinds of readers behind a network controller (the ShareBlock's readerType), in the
// order of the reader-kind combo: 0 none, 1 537E (polled with CMD_POLL_EVENT), 2 316 and
// 3 316N (polled with CMD_POLL_EVENT_NET).

#include <array>
#include <string_view>

inline constexpr std::size_t READER_KIND_COUNT = 4;
const std::array<std::string_view, READER_KIND_COUNT>& McuReaderKindNames();
