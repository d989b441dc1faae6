/*
 * Keeps one word of state bits per panel node and number in a small file. An update opens the
 * file, locks it, reads the word, applies the event and writes the word back, all under the one
 * lock, so no other writer using that lock can change it in between.
 */
#include "monitor/QrvStateFile.h"

#include "monitor/QrvEventTable.h"
#include "platform/PathJoin.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

constexpr std::size_t STATE_WORD_SIZE = 4;

// Closes the descriptor (and with it the lock) on every way out.
struct FdGuard {
    int fd;
    ~FdGuard()
    {
        if (fd >= 0) ::close(fd);
    }
};

} // namespace

std::filesystem::path QrvStateFilePath(std::string_view folder, int node, int number)
{
    // Two ints of up to 11 characters, the S, the suffix and the terminator need 28 bytes at most.
    char name[40];
    std::snprintf(name, sizeof name, "%02dS%07d.qrv", node, number);
    return platform::JoinPath(folder, name);
}

std::uint32_t ApplyQrvEvent(std::uint32_t word, std::uint16_t code)
{
    if (code & QRV_RECOVER_FLAG) {
        // 0x8C gives bit 12. The test against 32 is needed because shifting a 32-bit value by 32
        // or more is undefined.
        const unsigned bit = code - QRV_RECOVER_FLAG;
        if (bit < 32) word &= ~(1u << bit);
        return word;
    }
    if (code >= 32) return word;
    // With ARM set (0x400), DISARM first gives 0xC00, then clearing bit 10 leaves 0x800.
    word |= 1u << code;
    if (code == QRV_EVENT_ARM) word &= ~(1u << QRV_EVENT_DISARM);
    if (code == QRV_EVENT_DISARM) word &= ~(1u << QRV_EVENT_ARM);
    return word;
}

bool UpdateQrvStateFile(const std::filesystem::path& path, std::uint16_t code)
{
    FdGuard f{::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)};
    if (f.fd < 0) return false;
    // A lock held elsewhere fails at once instead of blocking the monitor thread; the caller
    // repeats the update later.
    if (::flock(f.fd, LOCK_EX | LOCK_NB) != 0) return false;

    std::uint8_t b[STATE_WORD_SIZE] = {};
    std::size_t got = 0;
    while (got < STATE_WORD_SIZE) {
        const ssize_t r = ::pread(f.fd, b + got, STATE_WORD_SIZE - got, static_cast<off_t>(got));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return false;
        if (r == 0) break;   // a short file: the missing bytes stay 0
        got += static_cast<std::size_t>(r);
    }
    std::uint32_t word = static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
                         (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
    word = ApplyQrvEvent(word, code);
    // 0x800 is stored as 00 08 00 00, whatever the byte order of the machine.
    for (std::size_t i = 0; i < STATE_WORD_SIZE; ++i) b[i] = static_cast<std::uint8_t>(word >> (8 * i));

    ssize_t w;
    do {
        w = ::pwrite(f.fd, b, STATE_WORD_SIZE, 0);
    } while (w < 0 && errno == EINTR);
    return w == static_cast<ssize_t>(STATE_WORD_SIZE);
}
