#include "platform/SerialDevice.h"

#include "platform/RuntimeDir.h"
#include "platform/detail/UniqueFd.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace platform {

namespace {

// How long Close waits for a Read blocked on another thread to notice the wake-up and leave.
constexpr std::chrono::milliseconds kCloseWaitForRead{1000};

constexpr int kHighestComNumber = 255;

// "COMn" with n = 1..255 written without sign or leading zeros; 0 otherwise.
int ComNumber(std::string_view name)
{
    constexpr std::string_view kPrefix = "COM";
    if (name.size() <= kPrefix.size() || name.substr(0, kPrefix.size()) != kPrefix) return 0;
    auto digits = name.substr(kPrefix.size());
    if (digits.size() > 3 || digits.front() == '0') return 0;
    int n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + (c - '0');
    }
    return n <= kHighestComNumber ? n : 0;
}

speed_t SpeedFor(int baud)
{
    switch (baud) {
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    default: return B0;
    }
}

void SetModemLine(int fd, int line, bool on)
{
    if (fd < 0) return;
    ::ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &line);   // ptys have no modem lines: errors are ignored
}

} // namespace

SerialDevice::SerialDevice() = default;

SerialDevice::~SerialDevice() { Close(); }

std::filesystem::path SerialDevice::ResolvePath(std::string_view comName)
{
    const int n = ComNumber(comName);
    if (n == 0) return {};
    if (auto devices = DevicesDir(); !devices.empty()) {
        auto link = devices / std::string(comName);
        struct stat st {};
        if (::lstat(link.c_str(), &st) == 0) return link;
    }
    return "/dev/ttyS" + std::to_string(n - 1);
}

bool SerialDevice::IsAvailable(std::string_view comName)
{
    SerialDevice probe;
    return probe.Open(comName);   // closed again by the destructor
}

bool SerialDevice::Open(std::string_view comName)
{
    Close();
    // The system's reason, taken where the step failed (closing the descriptor keeps it).
    const auto failed = [this](int error) {
        openError_ = error;
        return false;
    };
    const auto path = ResolvePath(comName);
    if (path.empty()) return failed(ENOENT);
    detail::UniqueFd fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.Valid()) return failed(errno);
    if (!::isatty(fd.Get())) return failed(ENOTTY);
    // TIOCEXCL does not stop root, so the flock on the device's inode is what makes the open
    // exclusive; it is per open file description, so it holds within this process too.
    if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) return failed(errno);

    termios t{};
    if (::tcgetattr(fd.Get(), &t) != 0) return failed(errno);
    ::cfmakeraw(&t);
    t.c_cflag &= ~(CSTOPB | PARENB | PARODD | CRTSCTS);
    t.c_cflag |= CLOCAL | CREAD | CS8;
    t.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK | PARMRK | IGNPAR | ISTRIP | IGNBRK | BRKINT);
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    ::cfsetispeed(&t, B9600);
    ::cfsetospeed(&t, B9600);
    if (::tcsetattr(fd.Get(), TCSANOW, &t) != 0) return failed(errno);
    if (::ioctl(fd.Get(), TIOCEXCL) != 0) return failed(errno);

    detail::UniqueFd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!wake.Valid()) {
        const int error = errno;
        ::ioctl(fd.Get(), TIOCNXCL);
        return failed(error);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    fd_ = fd.Release();
    wakeFd_ = wake.Release();
    openError_ = 0;
    marks_ = false;
    resetDecoder_ = true;
    closing_ = false;
    return true;
}

void SerialDevice::Close()
{
    int fd = -1, wake = -1;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (fd_ < 0) return;
        closing_ = true;   // no new Read starts
        if (readActive_) {
            abortedGeneration_ = readGeneration_;
            const std::uint64_t one = 1;
            [[maybe_unused]] auto w = ::write(wakeFd_, &one, sizeof one);
        }
        readEnded_.wait_for(lock, kCloseWaitForRead, [this] { return !readActive_; });
        fd = std::exchange(fd_, -1);
        wake = std::exchange(wakeFd_, -1);
        closing_ = false;
    }
    ::ioctl(fd, TIOCNXCL);   // a pty slave held open elsewhere would otherwise stay exclusive
    ::close(fd);             // also drops the flock
    ::close(wake);
}

bool SerialDevice::Configure(int baud, Parity parity) { return ApplyLine(baud, static_cast<int>(parity)); }

bool SerialDevice::Configure(int baud, int parity) { return ApplyLine(baud, parity); }

bool SerialDevice::ApplyLine(int baud, int parity)
{
    const speed_t speed = SpeedFor(baud);
    if (fd_ < 0 || speed == B0) return false;
    termios t{};
    if (::tcgetattr(fd_, &t) != 0) return false;
    ::cfsetispeed(&t, speed);
    ::cfsetospeed(&t, speed);
    t.c_cflag &= ~(CSIZE | CSTOPB);
    t.c_cflag |= CS8;
    switch (parity) {
    case static_cast<int>(Parity::None):
        t.c_cflag &= ~(PARENB | PARODD);
        t.c_iflag &= ~(INPCK | PARMRK);
        break;
    case static_cast<int>(Parity::Even):
    case static_cast<int>(Parity::Odd):
        t.c_cflag |= PARENB;
        if (parity == static_cast<int>(Parity::Odd)) t.c_cflag |= PARODD;
        else t.c_cflag &= ~PARODD;
        // Errors are marked in the input (0xFF 0x00 x) so that a Read can end on them.
        t.c_iflag |= INPCK | PARMRK;
        t.c_iflag &= ~(IGNPAR | ISTRIP);
        break;
    default: break;   // keep the parity as it is
    }
    if (::tcsetattr(fd_, TCSANOW, &t) != 0) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    marks_ = (t.c_iflag & PARMRK) != 0;
    resetDecoder_ = true;
    return true;
}

void SerialDevice::SetDtr(bool on) { SetModemLine(fd_, TIOCM_DTR, on); }

void SerialDevice::SetRts(bool on) { SetModemLine(fd_, TIOCM_RTS, on); }

} // namespace platform
