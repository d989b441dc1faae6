#pragma once
// The road of the request sender and the monitor: the port object of PeloxComm and the socket
// object of PeloxSocket, the port table and the chosen port index, and whether the connection
// of that index is open. The window thread owns it; while the monitor runs, the monitor thread
// alone uses the port object, and the window thread leaves this object alone (the commands
// that would touch it are disabled).

#include "monitor/KestrinApi.h"
#include "monitor/PortChoice.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// The wait after every open or connect call, so that a controller sees a quiet line first.
inline constexpr std::chrono::milliseconds OPEN_SETTLE_TIME{250};
inline constexpr int KESTRIN_TCP_PORT = 1621;
// 192.168.1.188, first octet in the highest byte.
inline constexpr std::uint32_t KESTRIN_DEFAULT_ADDRESS = 0xC0A801BCu;

// "%d.%d.%d.%d", first octet first.
std::string FormatAddress(std::uint32_t address);
// Four decimal octets 0..255 separated by dots (blanks and leading zeros allowed).
bool ParseAddress(std::string_view text, std::uint32_t& address);

using SettleSleep = std::function<void(std::chrono::milliseconds)>;

class KestrinConnection {
public:
    // `api` must be complete and outlive the object. `sleep` serves OPEN_SETTLE_TIME.
    explicit KestrinConnection(const KestrinApi& api, SettleSleep sleep = {});
    ~KestrinConnection();
    KestrinConnection(const KestrinConnection&) = delete;
    KestrinConnection& operator=(const KestrinConnection&) = delete;

    // Creates the port object, starts the socket layer and creates the socket object, in this
    // order, stopping at the first failure. Empty on success, else the message to show.
    std::string CreateObjects();
    // Probes ports 0..9 and chooses the port index from the stored one (ChoosePort).
    void ChoosePort(int storedIndex);

    // Opens the connection of the port index: OpenPComm for an available serial index,
    // ConnectPSocket(address, 1621) for the TCP/IP road, then OPEN_SETTLE_TIME. True when open;
    // false at once without the object or for an unavailable port.
    bool OpenPort();
    // Closes an open connection; true (it is closed afterwards).
    bool ClosePort();
    // A port radio was chosen: an open connection is closed first. Indexes other than 0..8
    // and 10 are ignored.
    void SelectPort(int portIndex);
    // One exchange of a request through the open connection; the reply goes to `reply`
    // (capacity bytes) and replyLen (never above capacity). True when a reply came.
    bool Exchange(const std::uint8_t* request, std::uint16_t n, std::uint8_t* reply, std::size_t capacity,
                  std::uint16_t& replyLen);
    // "Cann't open serial port:COM%d !" or "Cann't connect to %03d.%03d.%03d.%03d !".
    std::string OpenFailureMessage() const;
    // The end: closes the connection, deletes both objects, ends the socket layer. Once. With
    // portStillInUse (a monitor thread that did not end still holds it) the port object is
    // left alone.
    void Destroy(bool portStillInUse = false);

    const KestrinApi& Api() const { return api_; }
    PeloxPort* Port() const { return port_; }
    PeloxSocket* Socket() const { return socket_; }
    int PortIndex() const { return portIndex_; }
    const PortTable& Table() const { return table_; }
    bool IsPortAvailable(int portIndex) const;
    bool IsOpen() const { return open_; }
    std::uint32_t Address() const { return address_; }
    void SetAddress(std::uint32_t address) { address_ = address; }

private:
    const KestrinApi& api_;
    SettleSleep sleep_;
    PeloxPort* port_ = nullptr;
    PeloxSocket* socket_ = nullptr;
    bool socketsStarted_ = false;
    bool destroyed_ = false;
    PortTable table_{};
    int portIndex_ = TCPIP_PORT_INDEX;
    bool open_ = false;
    std::uint32_t address_ = KESTRIN_DEFAULT_ADDRESS;
};
