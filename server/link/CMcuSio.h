#pragma once
// CMcuSio: the engine object of 537Server (one for the program's life). So far it holds the
// link: opening and closing it from the profile, the link mode, and SendFrame, which frames a
// payload, picks the road from the target node and the link mode, and leaves the reply frame
// in the receive buffer. The roads (serial port, modem call, TCP/IP, GSM, request file) come in
// through the Parts given at construction; an empty one gets the real road or its stand-in.
//
// Threads: SendFrame and the roads run on the link thread only. OpenLink, CloseLink,
// PauseLinkThread and ResumeLinkThread run on the user-interface thread. OpenLink and CloseLink
// change the serial line and the link mode, so they proceed only while no link thread runs or
// while it has acknowledged a pause (it then only sleeps, never inside a read).

#include "platform/Profile.h"
#include "server/link/ClientRoad.h"
#include "server/link/GsmRoad.h"
#include "server/link/LinkIndicator.h"
#include "server/link/LinkMode.h"
#include "server/link/LinkSleeper.h"
#include "server/link/ModemInfo.h"
#include "server/link/ModemLine.h"
#include "server/link/SerialLine.h"
#include "server/link/SerialOpener.h"
#include "server/link/ShareBlock.h"
#include "server/link/TcpRoad.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

class CMcuSio {
public:
    // Receive and transmit buffers.
    static constexpr std::size_t BUFFER_SIZE = 8192;
    // Where the caller puts the payload (DID, CTL, data) in the transmit buffer.
    static constexpr std::size_t PAYLOAD_OFFSET = 2;

    // What the engine is built from. Empty members get the real road (the platform's serial
    // ports, a real sleeper) or the stand-in of a road not built yet (no modem, no GSM node,
    // no TCP/IP road, no request file), each of which fails cleanly.
    struct Parts {
        std::shared_ptr<SerialOpener> opener;
        std::shared_ptr<ModemInfo> modemInfo;
        std::shared_ptr<ModemLine> modemLine;
        std::shared_ptr<GsmRoad> gsm;
        std::shared_ptr<TcpRoad> tcp;
        std::shared_ptr<ClientRoad> client;
        std::shared_ptr<LinkSleeper> sleeper;
        // The mapped ShareBlock; null until the engine has one (SendFrame fails until then).
        ShareBlock* share = nullptr;
    };

    // The profile of 537Server and the real roads.
    CMcuSio();
    CMcuSio(platform::Profile profile, Parts parts);
    virtual ~CMcuSio();
    CMcuSio(const CMcuSio&) = delete;
    CMcuSio& operator=(const CMcuSio&) = delete;

    // --- Link opening (user-interface thread) ---

    // Reads Comm/Poll, Comm/Polltm and Comm/Port and opens the link: sets the link mode, opens
    // and configures the serial port when one is to be used, writes back the port that was
    // found. Returns 1; 0 when refused because the link thread runs and has not acknowledged a
    // pause (then nothing changes).
    int OpenLink();
    // Hangs up the modem call in LINK_MODEM and closes the serial port. Returns 1; 0 when
    // refused as OpenLink is (then nothing changes).
    int CloseLink();

    // --- Roads (link thread) ---

    // Sends the n-byte payload (DID, CTL, data) at TransmitBuffer() + PAYLOAD_OFFSET over the
    // road of its target node. Returns 1 when a good reply frame is in the receive buffer from
    // position 0, else 0. A payload of fewer than 2 or more than 253 bytes is refused (0, nothing
    // sent, nothing changed).
    int SendFrame(std::size_t n);
    // The serial and modem road: writes the count bytes of the framed request in the transmit
    // buffer and reads the reply. 1 when a reply of exactly LEN + 2 bytes with good checksums
    // came, else 0.
    int SerialTransact(std::size_t count);
    // One exchange of a framed request with a node over TCP/IP (the frame may be a re-addressed
    // copy of the transmit buffer). 1 when a good reply frame is in the receive buffer.
    int TcpTransact(const std::uint8_t* frame, std::size_t count, std::uint32_t address, std::int32_t port);
    // The request-file road with the count bytes of the framed request in the transmit buffer.
    int ClientTransact(std::size_t count);

    std::uint8_t* TransmitBuffer() { return tx_.data(); }
    std::uint8_t* ReceiveBuffer() { return rx_.data(); }
    const std::uint8_t* ReceiveBuffer() const { return rx_.data(); }

    // --- Pausing the link thread ---

    // User-interface thread: sets the pause flag and, while a link thread runs, waits up to
    // `timeout` for it to acknowledge. True when the link is quiet (acknowledged, or no thread
    // runs); false on time-out, the flag staying set. Call ResumeLinkThread in either case.
    bool PauseLinkThread(std::chrono::milliseconds timeout);
    // User-interface thread: clears the pause flag and its acknowledgement.
    void ResumeLinkThread();
    // The pause flag, as the link thread reads it.
    bool PauseRequested() const { return pause_.load(); }
    // Link thread, at the top of its pass: true when the pause flag is set, and then the pause
    // counts as acknowledged; the thread must then do no exchange in this pass. False when not
    // paused.
    bool AcknowledgePause();
    // Link thread: the thread-running flag, set at its start and cleared as it ends.
    void SetThreadRunning(bool running);
    bool ThreadRunning() const { return threadRunning_.load(); }

    // --- State ---

    // The main frame's indicator: null until set; the frame sets null before it goes.
    void SetMainFrame(LinkIndicator* frame) { mainFrame_.Set(frame); }
    LinkIndicator* MainFrame() const { return mainFrame_.Get(); }

    std::int32_t LinkMode() const { return linkMode_.load(); }
    // The installed modem's name as OpenLink found it (user-interface thread).
    const std::string& ModemName() const { return modemName_; }
    ModemLine& Modem() { return *modemLine_; }
    ShareBlock* Share() const { return share_; }
    // Hands the engine its mapped ShareBlock (null: none). Not while the link thread runs.
    void SetShareBlock(ShareBlock* share) { share_ = share; }

    // 1 while a frame is being sent, 2 while a reply is awaited, 0 after a good reply on the
    // serial or modem road, 3 after a failed one.
    std::int32_t LinkState() const { return linkState_.load(); }
    // Failed exchanges in a row on the serial or modem road.
    std::int32_t ConsecutiveFailures() const { return consecutiveFailures_.load(); }
    bool SerialOpen() const { return serialOpen_.load(); }
    bool PollOn() const { return pollOn_.load(); }
    std::int32_t PollInterval() const { return pollInterval_.load(); }
    // The text of the last TCP/IP node a broadcast could not reach; empty when none failed yet.
    std::string LastBroadcastError() const;

private:
    bool LinkQuiet() const;   // with pauseMutex_ held
    std::unique_ptr<SerialLine> OpenFirstPort(); // COM1 to COM5, the first that opens
    int SendBroadcast(std::size_t n, std::size_t count, std::int32_t form);
    void SetBroadcastError(std::string text);

    platform::Profile profile_;
    std::shared_ptr<SerialOpener> opener_;
    std::shared_ptr<ModemInfo> modemInfo_;
    std::shared_ptr<GsmRoad> gsm_;
    std::shared_ptr<TcpRoad> tcp_;
    std::shared_ptr<ClientRoad> client_;
    std::shared_ptr<LinkSleeper> sleeper_;

    LinkIndicatorSlot mainFrame_;
    std::atomic<std::int32_t> linkMode_{LINK_SERIAL};
    std::shared_ptr<ModemLine> modemLine_;
    std::string modemName_;
    ShareBlock* share_ = nullptr;

    std::atomic<std::int32_t> consecutiveFailures_{0};
    std::atomic<bool> pollOn_{false};
    std::atomic<std::int32_t> pollInterval_{0};
    std::atomic<bool> pause_{false};
    std::atomic<bool> threadRunning_{false};

    std::atomic<bool> serialOpen_{false};
    std::atomic<std::int32_t> linkState_{0};
    std::array<std::uint8_t, BUFFER_SIZE> rx_{};
    std::array<std::uint8_t, BUFFER_SIZE> tx_{};
    std::unique_ptr<SerialLine> serialLine_;   // the serial handle; null = invalid

    mutable std::mutex broadcastErrorMutex_;
    std::string broadcastError_;

    // The pause handshake. Held for the whole of OpenLink and CloseLink, so neither the
    // acknowledgement nor a resume can slip in while the link changes.
    mutable std::mutex pauseMutex_;
    std::condition_variable pauseCv_;
    bool pauseAcked_ = false;
};
