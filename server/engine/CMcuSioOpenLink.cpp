// Opening and closing the link from the profile section Comm.

#include "server/engine/CMcuSio.h"

#include "server/engine/LinkTimeouts.h"

#include <cctype>
#include <cstdio>
#include <string>

namespace {

// Chooses the road for controller traffic from the stored Port value and leaves the result in
// linkMode_, which SendFrame and SerialTransact read for each request. Opening and closing both
// need the link thread stopped, or paused with its acknowledgement given, and return 0 otherwise.
// Once past that check, opening returns 1 even when no serial port was found, so the mode tells
// what was obtained, not the return value.
constexpr std::string_view COMM = "Comm";
constexpr std::string_view TCPIP_ONLY_PORT = "COM7";
constexpr std::string_view VIA_SERVER_PORT = "SERV";
constexpr int LINK_BAUD = 9600;
constexpr int POLL_DEFAULT = 0;
constexpr int POLL_INTERVAL_DEFAULT_MS = 500;
constexpr int FIRST_SCANNED_PORT = 1;
constexpr int LAST_SCANNED_PORT = 5;

std::string Upper(std::string s)
{
    // toupper is undefined for negative values, which a plain char above 127 can have; hence the
    // cast.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

} // namespace

std::unique_ptr<SerialLine> CMcuSio::OpenFirstPort()
{
    for (int i = FIRST_SCANNED_PORT; i <= LAST_SCANNED_PORT; ++i) {
        const std::string name = "COM" + std::to_string(i);
        if (auto line = opener_->Open(name, nullptr)) {
            profile_.WriteString(COMM, "Port", name);
            return line;
        }
    }
    return nullptr;
}

// The link moves to another port or mode when the one asked for does not open: the operator
// must learn why no controller answers. Standard error at once; the error log's row after its
// start-up row (Start writes it), or at once when the engine runs (a reopen).
void CMcuSio::SayPortMissed(const std::string& note)
{
    std::fprintf(stderr, "537Server: %s\n", note.c_str());
    if (mapping_)
        errorLog_->Insert(note);
    else
        portNote_ = note;
}

int CMcuSio::OpenLink()
{
    std::lock_guard lock(pauseMutex_);
    if (!LinkQuiet()) return 0;

    // A port left open by an earlier opening is closed here rather than leaked.
    serialLine_.reset();
    serialOpen_.store(false);

    modemName_ = modemInfo_->GetModemName();
    pollOn_.store(profile_.GetInt(COMM, "Poll", POLL_DEFAULT) != 0);
    pollInterval_.store(profile_.GetInt(COMM, "Polltm", POLL_INTERVAL_DEFAULT_MS));
    const std::string stored = profile_.GetString(COMM, "Port");

    // Exact, before the change to upper case: "com7" is the serial port COM7.
    if (stored == TCPIP_ONLY_PORT) {
        linkMode_.store(LINK_TCPIP_ONLY);
        return 1;
    }

    std::unique_ptr<SerialLine> line;
    const std::string port = Upper(stored);
    std::string missed;   // why the port asked for did not open; empty when it did
    if (stored.empty()) {
        profile_.WriteInt(COMM, "Baud", LINK_BAUD);
        profile_.WriteInt(COMM, "Poll", 0);
        line = OpenFirstPort();
    } else if (port.size() == 4 && port.compare(0, 3, "COM") == 0) {
        SerialOpenFailure failure;
        line = opener_->Open(port, &failure);
        if (!line) {
            missed = "Comm/Port " + port + " did not open (" + failure.device + ": " + failure.reason + "); ";
            line = OpenFirstPort();
        }
    }

    if (port == VIA_SERVER_PORT) {
        linkMode_.store(LINK_VIA_SERVER);
        return 1;
    }
    if (!line) {
        if (modemName_.empty()) {
            profile_.WriteString(COMM, "Port", TCPIP_ONLY_PORT);
            linkMode_.store(LINK_TCPIP_ONLY);
            if (!missed.empty())
                SayPortMissed(missed + "no port opened: TCP/IP only (Comm/Port is now " +
                              std::string(TCPIP_ONLY_PORT) + ")");
        } else {
            linkMode_.store(LINK_MODEM);
            if (!missed.empty()) SayPortMissed(missed + "no port opened: the modem " + modemName_ + " is used");
        }
        return 1;
    }
    if (!missed.empty()) SayPortMissed(missed + profile_.GetString(COMM, "Port") + " is used instead");

    // The results of the settings are not tested: a port that refuses them is used as it is.
    linkMode_.store(LINK_SERIAL);
    line->Configure(LINK_BAUD);
    line->SetDtr(true);
    line->SetRts(true);
    line->SetTimeouts(serialTimeouts_);
    line->Purge();
    serialLine_ = std::move(line);
    serialOpen_.store(true);
    return 1;
}

int CMcuSio::CloseLink()
{
    std::lock_guard lock(pauseMutex_);
    if (!LinkQuiet()) return 0;

    if (linkMode_.load() == LINK_MODEM) modemLine_->HangUp();
    if (serialOpen_.load()) {
        // The flag falls before the line is freed. linkMode_ stays LINK_SERIAL, and SerialTransact
        // then returns 0 because it finds no line.
        serialOpen_.store(false);
        if (serialLine_) {
            serialLine_->SetRts(false);
            serialLine_->SetDtr(false);
            serialLine_.reset();
        }
    }
    return 1;
}
