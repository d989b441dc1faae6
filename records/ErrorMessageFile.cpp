/*
 * Turns a rejected event record into one line of hex text and appends it to a log file. The line
 * is built before the file is opened, so the lock is held just for the write.
 */
#include "records/ErrorMessageFile.h"

#include "protocol/ControllerFrame.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

std::string ErrorMessageLine(const platform::LocalTime& pc, std::uint8_t node, const MessageRecord& record)
{
    char head[64];
    std::snprintf(head, sizeof head, "%04d%02d%02d %02d%02d%02d:(%03d): ", pc.year, pc.month, pc.day, pc.hour,
                  pc.minute, pc.second, node);
    std::string line = head;
    // Room for two hex digits, the comma and the terminating zero.
    char hex[4];
    // The start byte is not part of the record, so it is put in front of the 19 record bytes.
    std::snprintf(hex, sizeof hex, "%02X,", FRAME_START);
    line += hex;
    for (std::size_t i = 0; i < 19; ++i) {
        std::snprintf(hex, sizeof hex, "%02X,", record[i]);
        line += hex;
    }
    line += "\r\n";
    return line;
}

bool AppendErrorMessage(const std::filesystem::path& file, const platform::LocalTime& pc, std::uint8_t node,
                        const MessageRecord& record)
{
    const std::string line = ErrorMessageLine(pc, node, record);
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = false;
    struct stat st {};
    // The size is read after the lock is taken, so a failed write can be cut back to exactly this
    // length.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &st) == 0) {
        ssize_t n;
        do {
            n = ::write(fd, line.data(), line.size());
        } while (n < 0 && errno == EINTR);
        ok = n == static_cast<ssize_t>(line.size());
        if (!ok) (void)::ftruncate(fd, st.st_size);
    }
    ::close(fd);
    return ok;
}
