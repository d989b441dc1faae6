/*
 * Runs one connection at a time over either a serial port or a TCP socket, with portIndex_
 * deciding at each call which library object is used. CreateObjects has to come first, then
 * ChoosePort or SelectPort sets the index, and OpenPort, Exchange and ClosePort act on it. They
 * share open_, which makes a repeated open or close harmless and stops an exchange on a closed
 * connection.
 */
#include "monitor/KestrinConnection.h"

#include "monitor/KestrinTexts.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <thread>

std::string FormatAddress(std::uint32_t a)
{
    char buf[20];
    std::snprintf(buf, sizeof buf, "%u.%u.%u.%u", a >> 24, (a >> 16) & 0xFF, (a >> 8) & 0xFF, a & 0xFF);
    return buf;
}

bool ParseAddress(std::string_view text, std::uint32_t& address)
{
    std::uint32_t result = 0;
    for (int octet = 0; octet < 4; ++octet) {
        while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
        unsigned value = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        // Also turns down an empty octet or a sign, since from_chars finds no digits there.
        if (ec != std::errc() || value > 255) return false;
        text.remove_prefix(static_cast<std::size_t>(end - text.data()));
        while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
        if (octet < 3) {
            if (text.empty() || text.front() != '.') return false;
            text.remove_prefix(1);
        }
        result = (result << 8) | value;
    }
    if (!text.empty()) return false;
    address = result;
    return true;
}

KestrinConnection::KestrinConnection(const KestrinApi& api, SettleSleep sleep) : api_(api), sleep_(std::move(sleep))
{
    if (!sleep_) sleep_ = [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); };
    // Until ChoosePort has probed the ports, OpenPort refuses every serial index.
    table_.fill(PORT_NOT_AVAILABLE);
}

KestrinConnection::~KestrinConnection()
{
    Destroy();
}

std::string KestrinConnection::CreateObjects()
{
    port_ = api_.CreatePPort();
    // A failure leaves the objects made so far in place; Destroy tests each one and releases what
    // exists.
    if (!port_) return TXT_NO_PORT_OBJECT;
    socketsStarted_ = api_.PSocketStartup() != 0;
    if (!socketsStarted_) return TXT_NO_SOCKET_LAYER;
    socket_ = api_.CreatePSocket();
    if (!socket_) return TXT_NO_SOCKET_OBJECT;
    return {};
}

void KestrinConnection::ChoosePort(int storedIndex)
{
    // The leading :: selects the free function instead of this method. The index is replaced
    // without closing anything, so this belongs before the first OpenPort.
    const PortSelection s = ::ChoosePort(storedIndex, [this](int i) { return api_.IsPortAvailable(i) != 0; });
    table_ = s.table;
    portIndex_ = s.portIndex;
}

bool KestrinConnection::IsPortAvailable(int portIndex) const
{
    return IsSerialIndex(portIndex) && table_[static_cast<std::size_t>(portIndex)] != PORT_NOT_AVAILABLE;
}

bool KestrinConnection::OpenPort()
{
    if (open_) return true;
    if (IsSerialIndex(portIndex_)) {
        if (!port_ || !IsPortAvailable(portIndex_)) return false;
        open_ = api_.OpenPComm(port_, portIndex_) != 0;
    } else {
        if (!socket_) return false;
        open_ = api_.ConnectPSocket(socket_, address_, KESTRIN_TCP_PORT) != 0;
    }
    sleep_(OPEN_SETTLE_TIME);
    return open_;
}

bool KestrinConnection::ClosePort()
{
    if (!open_) return true;
    if (IsSerialIndex(portIndex_)) {
        if (port_) api_.ClosePComm(port_);
    } else if (socket_) {
        api_.DisconnectPSocket(socket_);
    }
    open_ = false;
    return true;
}

void KestrinConnection::SelectPort(int portIndex)
{
    if (RadioOfPortIndex(portIndex) < 0) return;
    // Must run while portIndex_ still holds the old index, because ClosePort uses it to choose
    // between port and socket.
    ClosePort();
    portIndex_ = portIndex;
}

bool KestrinConnection::Exchange(const std::uint8_t* request, std::uint16_t n, std::uint8_t* reply,
                                 std::size_t capacity, std::uint16_t& replyLen)
{
    replyLen = 0;
    if (!open_) return false;
    // Goes in as the request length and is read back as the reply length.
    std::uint16_t count = n;
    int32_t ok = 0;
    if (IsSerialIndex(portIndex_)) {
        if (!port_) return false;
        ok = api_.ReadWritePComm(port_, request, reply, &count);
    } else {
        if (!socket_) return false;
        ok = api_.ReadWritePSocket(socket_, request, reply, &count);
    }
    // Never more of a reply than the buffer holds, whatever the library reports.
    replyLen = static_cast<std::uint16_t>(std::min<std::size_t>(count, capacity));
    return ok != 0;
}

std::string KestrinConnection::OpenFailureMessage() const
{
    char buf[96];
    if (IsSerialIndex(portIndex_)) {
        // Indexes start at 0 and the shown numbers at 1: index 2 is reported as port 3.
        std::snprintf(buf, sizeof buf, TXT_OPEN_FAILED, portIndex_ + 1);
    } else {
        const std::uint32_t a = address_;
        std::snprintf(buf, sizeof buf, TXT_CONNECT_FAILED, static_cast<int>(a >> 24), static_cast<int>((a >> 16) & 0xFF),
                      static_cast<int>((a >> 8) & 0xFF), static_cast<int>(a & 0xFF));
    }
    return buf;
}

void KestrinConnection::Destroy(bool portStillInUse)
{
    // The destructor calls this again after an explicit Destroy; the flag makes the second call do
    // nothing.
    if (destroyed_) return;
    destroyed_ = true;
    if (portStillInUse) port_ = nullptr;   // leaked on purpose: freeing it would pull it from under the thread
    // Needs the objects, so it comes before the deletes. With port_ already null it skips
    // ClosePComm and just clears open_.
    ClosePort();
    if (port_) api_.DeletePPort(port_);
    if (socket_) api_.DeletePSocket(socket_);
    port_ = nullptr;
    socket_ = nullptr;
    if (socketsStarted_) api_.PSocketCleanup();
    socketsStarted_ = false;
}
