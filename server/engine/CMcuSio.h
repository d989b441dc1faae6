#pragma once
// CMcuSio: the engine object of 537Server (one for the program's life, the global theSio).
// It holds the link (opening and closing it from the profile, the link mode, SendFrame, which
// frames a payload, picks the road from the target node and the link mode, and leaves the
// reply frame in the receive buffer), the shared block and the kernel objects of a started
// engine, the request path Transact, and the link thread that alone talks to the controllers.
// The roads and the services of other parts (event store, request file, GSM rules, error log,
// the shell's message box) come in through the Parts given at construction; an empty one gets
// the real road or its stand-in.
//
// Threads: SendFrame, the roads and the link thread's pass run on the link thread only.
// OpenLink, CloseLink, Start, RunLinkThread, Stop, PauseLinkThread and ResumeLinkThread run on
// the user-interface thread; Transact on the user-interface thread or a worker. OpenLink and
// CloseLink change the serial line and the link mode, so they proceed only while no link
// thread runs or while it has acknowledged a pause (it then only sleeps, never inside a read).

#include "platform/Clock.h"
#include "platform/FileMapping.h"
#include "platform/NamedEvent.h"
#include "platform/NamedSemaphore.h"
#include "platform/Profile.h"
#include "server/engine/ClientRoad.h"
#include "protocol/ControllerRequest.h"
#include "server/tcp/EngineErrorLog.h"
#include "server/engine/EngineNotifier.h"
#include "server/engine/EventSink.h"
#include "server/dialup/GsmRoad.h"
#include "server/engine/LinkClockState.h"
#include "server/road/LinkIndicator.h"
#include "server/engine/LinkMode.h"
#include "server/engine/LinkState.h"
#include "server/engine/LinkTimeouts.h"
#include "server/road/LinkSleeper.h"
#include "server/dialup/ModemInfo.h"
#include "server/dialup/ModemLine.h"
#include "server/road/PopupSink.h"
#include "server/engine/RequestFileService.h"
#include "server/road/SerialLine.h"
#include "server/engine/SerialOpener.h"
#include "server/tcp/SystemErrorNotifier.h"
#include "server/engine/ShareBlock.h"
#include "records/MessageRecord.h"
#include "server/tcp/TcpRoad.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>

class CMcuSio;

// The link thread's entry: raises its priority where allowed, runs the thread's start and then
// its passes until Stop ends it. Returns 0. Started by CMcuSio::RunLinkThread.
int SioThreadProc(CMcuSio& sio);

class GsmChannels;
class MyTapi;

class CMcuSio {
public:
    // Receive and transmit buffers.
    static constexpr std::size_t BUFFER_SIZE = 8192;
    // Where the caller puts the payload (DID, CTL, data) in the transmit buffer.
    static constexpr std::size_t PAYLOAD_OFFSET = 2;

    // What the engine is built from. Empty members get the engine's own (the platform's serial
    // ports, the roads and services built so far, the request file on the engine's sleeper, a
    // real sleeper) or the stand-in of one not built yet, which fails cleanly.
    struct Parts {
        std::shared_ptr<SerialOpener> opener;
        std::shared_ptr<ModemInfo> modemInfo;
        std::shared_ptr<ModemLine> modemLine;
        std::shared_ptr<GsmRoad> gsm;
        std::shared_ptr<TcpRoad> tcp;
        std::shared_ptr<ClientRoad> client;
        std::shared_ptr<LinkSleeper> sleeper;
        // The services the link thread and the start and stop call; empty: the stand-in.
        std::shared_ptr<EventSink> events;
        std::shared_ptr<RequestFileService> requestFile;
        std::shared_ptr<EngineNotifier> notifier;
        std::shared_ptr<EngineErrorLog> errorLog;
        // Where the error log's message boxes go (never blocking); empty: kept unread.
        std::shared_ptr<SystemErrorNotifier> systemErrors;
        // The PC's local time; empty: the system clock.
        std::shared_ptr<const platform::Clock> clock;
        // How "VelmorSemaphore" and "McuMsgServer" are waited for; empty: the real timed wait.
        platform::SemaphoreWaiter semaphoreWait;
        // Transact's wait for its answer; zero: TRANSACT_ANSWER_WAIT (tests shorten it).
        std::chrono::milliseconds answerWait{0};
        // The serial port's time-outs, set at the link opening (tests shorten them).
        LineTimeouts serialTimeouts = SERIAL_LINE_TIMEOUTS;
        // A ShareBlock to use without Start (road tests); Start replaces it with the mapped one.
        // SendFrame fails while there is none.
        ShareBlock* share = nullptr;
    };

    // The profile of 537Server and the real roads.
    CMcuSio();
    CMcuSio(platform::Profile profile, Parts parts);
    // The program's shell hands the global engine its roads and services before it first
    // opens the link; empty members get the same as at construction. 1; 0 (nothing changes)
    // while the engine is started or a link thread runs. User-interface thread.
    int SetParts(Parts parts);
    virtual ~CMcuSio();
    CMcuSio(const CMcuSio&) = delete;
    CMcuSio& operator=(const CMcuSio&) = delete;

    // === The shell (user-interface thread unless noted) ===

    // --- Link opening ---

    // Reads Comm/Poll, Comm/Polltm and Comm/Port and opens the link: sets the link mode, opens
    // and configures the serial port when one is to be used, writes back the port that was
    // found. A COMn asked for that does not open, and what is used instead, are said on
    // standard error and in the error log (after its start-up row when the engine is not yet
    // started). Returns 1; 0 when refused because the link thread runs and has not
    // acknowledged a pause (then nothing changes).
    int OpenLink();
    // Hangs up the modem call in LINK_MODEM and closes the serial port. Returns 1; 0 when
    // refused as OpenLink is (then nothing changes).
    int CloseLink();

    // --- Engine start and stop ---

    // Starts the engine: the GSM road's port object, "PeloxUser00Event", "McuMsgServer" and
    // "VelmorSemaphore", the shared block mapped from the file Files/Path + Files/UserMap
    // (rebuilt in place with its defaults, and Comm/Poll := 1 and polling on, when the file is
    // of another size or lacks the layout mark), the per-start resets, and only then what a
    // client waits for: "McuThreadEvent" and the block's name "VelmorShareMem"; the error log.
    // The link thread is not yet running: RunLinkThread starts it. Returns 1; 0 when the GSM road has no port object, a profile value is
    // missing, the data folder does not fit the block's dataPath (259 bytes at most), the
    // backing file cannot be opened, made the owner's only or mapped, or an object cannot be
    // created (another engine runs); then nothing stays open. Also 0 while a link thread runs.
    int Start();
    // The start-up's resume of the link thread that Start prepared: starts it. 1; 0 when the
    // engine is not started or a link thread was already started.
    int RunLinkThread();
    // Only while the link thread runs (else nothing happens): writes "537Server Exit" to the
    // error log, takes "VelmorSemaphore" (up to 5 s; not obtained: the message box "Close SIO
    // thread Error", and on), asks the thread to end and waits up to 5 s for its
    // acknowledgement, then joins it (every wait of the thread is bounded, so the join ends;
    // the view and the objects are released only after it), releases the semaphore if it was
    // taken, closes the objects and unmaps the block. Returns 1.
    int Stop();

    // --- Requests and the pause around a link change ---

    // The request path of the server's own dialogs: request[0] := len, request[1..] holds DID,
    // CTL and data; the request goes through mailbox 0 to the link thread, which tries it up
    // to three times. On its answer, reply receives LEN + 1 bytes from the mailbox's position
    // 1 (LEN, DID, reply code, data; the last two are not part of the reply, since the mailbox
    // holds no XOR and SUM; they read 0). Returns 1 when a reply came (LEN nonzero), else 0.
    // Returns 0 with reply untouched and nothing sent: at once when len is outside 2..253, the
    // engine is not started, no link thread runs or Stop has begun; after 5 s when
    // "VelmorSemaphore" stays taken. Once posted, waits until the link thread answers (a
    // paused thread answers after the pause), but at most TRANSACT_ANSWER_WAIT, and not past
    // the link thread's end, the start of Stop or `stop` being requested: then it returns 0 at
    // once and the request is given up (the link thread sends no further attempt of it, and
    // its late answer is never taken as the next request's: mailbox 0 takes the next request
    // only once the link thread has answered this one). The wait cursor is on meanwhile. Any
    // thread but the link thread.
    int Transact(std::size_t len, std::span<std::uint8_t, REQUEST_BUFFER_SIZE> request,
                 std::span<std::uint8_t, REQUEST_BUFFER_SIZE> reply, std::stop_token stop = {});

    // Sets "McuThreadEvent": the link thread's wait ends at once. Any thread; nothing when the
    // engine is not started.
    void WakeLinkThread();

    // User-interface thread (or a worker it waits for, so that its windows keep painting): sets
    // the pause flag and, while a link thread runs, waits up to `timeout` for it to acknowledge.
    // True when the link is quiet (acknowledged, or no thread runs); false on time-out, the flag
    // staying set. Call ResumeLinkThread in either case.
    // Pauses are counted: the flag stays set until every pause has been resumed, so one
    // command's resume never ends a pause another still holds.
    bool PauseLinkThread(std::chrono::milliseconds timeout);
    // User-interface thread: ends one pause; the last clears the flag and its acknowledgement.
    void ResumeLinkThread();

    // --- Flags the shell sets and state it reads (any thread) ---

    void SetPollOn(bool on) { pollOn_.store(on); }
    void SetPollInterval(std::int32_t ms) { pollInterval_.store(ms); }
    // Requests are served, no node is polled (template transfers).
    void SetMailboxesOnly(bool on) { mailboxesOnly_.store(on); }
    // The network plan changed: the link thread drops its kept TCP/IP connection.
    void SetPlanChanged() { planChanged_.store(true); }
    // The network form as the shell last set it (set from the block at start).
    std::int32_t NetworkFormCopy() const { return networkFormCopy_.load(); }
    void SetNetworkFormCopy(std::int32_t form) { networkFormCopy_.store(form); }
    // The clock check, clock-sync request and minutes, pass counter and pending clock setting.
    LinkClockState& ClockState() { return clockState_; }
    // "McuMsgServer" of a started engine (the event store takes it); null before Start.
    platform::NamedSemaphore* MessageSemaphore() const { return msgSemaphore_.get(); }

    // The main frame's indicator (and the GSM channels' popups): null until set; the frame
    // sets null before it goes.
    void SetMainFrame(LinkIndicator* frame, PopupSink* popups = nullptr);
    // The engine's own GSM channels and telephone modem line; null when injected otherwise.
    GsmChannels* Gsm() const { return gsmChannels_.get(); }
    MyTapi* Tapi() const { return tapi_.get(); }

    std::int32_t LinkMode() const { return linkMode_.load(); }
    // The installed modem's name as OpenLink found it (user-interface thread).
    const std::string& ModemName() const { return modemName_; }
    ModemLine& Modem() { return *modemLine_; }
    ShareBlock* Share() const { return share_; }

    LinkState CurrentLinkState() const { return linkState_.load(); }
    // Failed exchanges in a row on the serial or modem road.
    std::int32_t ConsecutiveFailures() const { return consecutiveFailures_.load(); }
    bool SerialOpen() const { return serialOpen_.load(); }
    bool PollOn() const { return pollOn_.load(); }
    std::int32_t PollInterval() const { return pollInterval_.load(); }
    // The text of the last TCP/IP node a broadcast could not reach; empty when none failed yet.
    std::string LastBroadcastError() const;

    // === The link thread (SioThreadProc, the request file's serving side) ===

    // The thread's start (its pause was cleared by RunLinkThread): thread-running := 1,
    // mailboxes-only flag := 0, node cursor := 1, pollSuspend := 0, threadId := this
    // thread's id; waits 3000 ms; then a clock setting is pending when the clock check is on.
    void LinkThreadBegin();
    // One pass of the link thread: drop the TCP/IP connection after a plan change; wait for
    // "McuThreadEvent" up to the poll interval (at least 200 ms); end when asked to; while
    // paused only acknowledge and sleep 50 ms; serve the request file, then mailboxes 0 to 19;
    // then, behind the link gates, the clock-sync minutes, the pass counter and one polling
    // step. False when the thread is to end (it has closed the client events, cleared the
    // thread-running flag and set "PeloxUser00Event"); true otherwise. Tests drive passes
    // one by one on their own thread.
    bool LinkThreadPass();
    // How long a pass waits for "McuThreadEvent" with this poll interval: at least 200 ms.
    static std::chrono::milliseconds PassWait(std::int32_t pollIntervalMs);
    // Drops the kept TCP/IP connection and clears the plan-changed flag. 1.
    int DisconnectTcp();

    // Link thread: the thread-running flag, set at its start and cleared as it ends.
    void SetThreadRunning(bool running);

    // Link thread, at the top of its pass: true when the pause flag is set, and then the pause
    // counts as acknowledged; the thread must then do no exchange in this pass. False when not
    // paused.
    bool AcknowledgePause();
    // True once Stop has asked the link thread to end (until the next Start): its loops over
    // nodes, readers and attempts end between two exchanges then. Any thread.
    bool StopRequested() const { return !keepRunning_.load(); }

    // Applies a record to the attendance file of its date through the engine's own event
    // store (the message import, while the link thread is paused). False when the engine is
    // not started, has no store of its own, or the record was not applied.
    bool UpdateDutyFile(const MessageRecord& record);
    // The backup copy's switch and folder handed to the engine's event store; nothing when the
    // engine is not started. User-interface thread.
    void SetEventBackup(bool on, const std::string& folder);

    // --- Roads ---

    // Sends the n-byte payload (DID, CTL, data) at TransmitBuffer() + PAYLOAD_OFFSET over the
    // road of its target node. Returns 1 when a good reply frame is in the receive buffer from
    // position 0, else 0. A payload of fewer than 2 or more than 253 bytes is refused (0, nothing
    // sent, nothing changed).
    int SendFrame(std::size_t n);
    // The serial and modem road: writes the count bytes of the framed request in the transmit
    // buffer and reads the reply. 1 when a reply of exactly LEN + 2 bytes with good checksums
    // came, else 0.
    int SerialTransact(std::size_t count);
    // Hands the operator a message box titled "Error" with the platform's text for the system
    // error `code`, through the error log; returns at once, the shell shows the box. Any thread.
    void ShowSystemError(int code);

    std::uint8_t* TransmitBuffer() { return tx_.data(); }
    std::uint8_t* ReceiveBuffer() { return rx_.data(); }
    const std::uint8_t* ReceiveBuffer() const { return rx_.data(); }

private:
    // What only tests read: tests/engine/CMcuSioTestPeer.h.
    friend class CMcuSioTestPeer;

    void ApplyParts(Parts parts);
    // The event store the link thread hands events to. Not while the link thread runs.
    void SetEventSink(std::shared_ptr<EventSink> sink);
    // SendFrame's TCP/IP road: one exchange of a framed request with a node (the frame may be
    // a re-addressed copy of the transmit buffer). 1 when a good reply frame is in the receive
    // buffer.
    int TcpTransact(const std::uint8_t* frame, std::size_t count, std::uint32_t address, std::int32_t port);
    // SendFrame's request-file road with the count bytes of the framed request in the transmit
    // buffer: link state Waiting, then the road, which switches the icons and reports through
    // ShowSystemError. 1 when a good reply frame from the node asked is in the receive buffer.
    int ClientTransact(std::size_t count);
    bool LinkQuiet() const;   // with pauseMutex_ held
    void ClearPause();        // a new thread's start: no pause stands
    void ReleaseObjects();    // the objects and the view of a started engine
    // Transact's pieces, with lifeMutex_ held shared.
    bool TakeRequestSemaphore(const std::stop_token& stop);
    // Waits up to `bound` until mailbox 0 holds no waiting request (its answer is in); false
    // when the wait ended first: the bound, the link thread's end, Stop or `stop`.
    bool WaitMailbox0Answered(std::chrono::milliseconds bound, const std::stop_token& stop);
    bool RequestGivenUp(std::size_t i) const { return i == 0 && mailbox0GivenUp_.load(); }
    void EndLinkThread();     // the thread's last step
    // Link thread pieces.
    int Exchange(const std::uint8_t* payload, std::size_t n);   // into the transmit buffer, SendFrame
    bool ServeMailboxes();
    // Within a polling step, between two exchanges that need nothing of each other (two
    // readers, two network controllers' clocks): the waiting mailboxes, unless a pause is asked.
    void ServeMailboxesBetween();
    void UpdateClientEvent(std::size_t i);
    void MirrorClientEvent(std::size_t i);
    void AnswerMailbox(std::size_t i);
    void SignalUser(std::size_t i);
    void CloseClientEvents();
    void MatchClockSyncMinutes();
    void CountPassForClock();
    void PollingStep();
    bool ChooseNode(std::uint8_t& chosen);
    void AdvanceCursor(std::uint8_t polled);
    void SetClocks(std::uint8_t node, std::int32_t form);
    void NodeAnswered(std::uint8_t node);
    void NodeFailed(std::uint8_t node);
    void PollReaders(std::uint8_t controller);
    std::unique_ptr<SerialLine> OpenFirstPort(); // COM1 to COM5, the first that opens
    void SayPortMissed(const std::string& note);
    int SendBroadcast(std::size_t n, std::size_t count, std::int32_t form);
    void SetBroadcastError(std::string text);

    platform::Profile profile_;
    std::shared_ptr<SerialOpener> opener_;
    std::shared_ptr<ModemInfo> modemInfo_;
    std::shared_ptr<GsmRoad> gsm_;
    std::shared_ptr<GsmChannels> gsmChannels_;   // gsm_ when the engine made it
    std::shared_ptr<MyTapi> tapi_;               // modemLine_ when the engine made it
    std::shared_ptr<TcpRoad> tcp_;
    std::shared_ptr<ClientRoad> client_;
    std::shared_ptr<LinkSleeper> sleeper_;
    // Without an injected sink the engine stores into its own EventStore from Start to Stop.
    bool ownEventStore_;
    std::shared_ptr<EventSink> events_;
    std::shared_ptr<RequestFileService> requestFile_;
    std::shared_ptr<EngineNotifier> notifier_;
    std::shared_ptr<EngineErrorLog> errorLog_;
    std::shared_ptr<const platform::Clock> clock_;
    platform::SemaphoreWaiter semaphoreWait_;

    LinkIndicatorSlot mainFrame_;
    std::atomic<std::int32_t> linkMode_{LINK_SERIAL};
    std::shared_ptr<ModemLine> modemLine_;
    std::string modemName_;
    std::string portNote_;   // a port that did not open, for the error log once Start opens it
    ShareBlock* share_ = nullptr;

    std::atomic<std::int32_t> consecutiveFailures_{0};
    std::atomic<bool> pollOn_{false};
    std::atomic<std::int32_t> pollInterval_{0};
    std::atomic<bool> pause_{false};
    std::atomic<bool> threadRunning_{false};
    std::atomic<bool> keepRunning_{true};
    std::atomic<bool> mailboxesOnly_{false};
    std::atomic<bool> planChanged_{false};
    // Stop has begun: Transact gives up at once.
    std::atomic<bool> stopping_{false};
    // The request in mailbox 0 was given up by its Transact: the link thread sends no (further)
    // attempt of it. Cleared by the next Transact before it posts.
    std::atomic<bool> mailbox0GivenUp_{false};
    std::chrono::milliseconds answerWait_;
    LineTimeouts serialTimeouts_;
    std::atomic<std::int32_t> networkFormCopy_{0};
    LinkClockState clockState_;

    // A started engine's objects. Set by Start and released by Stop (or the destructor) only
    // while no link thread runs; lifeMutex_ (exclusive there, shared in Transact and
    // WakeLinkThread) keeps a request from reaching into a view being unmapped. The link
    // thread's own handles of the clients' events are private: the block only mirrors them.
    std::shared_mutex lifeMutex_;
    std::unique_ptr<platform::FileMapping> mapping_;
    std::unique_ptr<platform::NamedEvent> threadEvent_;   // "McuThreadEvent": the thread waits
    std::unique_ptr<platform::NamedEvent> serverEvent_;   // "PeloxUser00Event": Transact waits
    std::unique_ptr<platform::NamedSemaphore> msgSemaphore_;
    std::unique_ptr<platform::NamedSemaphore> requestSemaphore_;
    std::array<std::unique_ptr<platform::NamedEvent>, SHARE_USERS> clientEvents_;  // link thread
    std::thread linkThread_;

    // The link thread's own state.
    std::uint8_t nodeCursor_ = 1;   // the next node to look at

    std::atomic<bool> serialOpen_{false};
    std::atomic<LinkState> linkState_{LinkState::Good};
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
    int pauseCount_ = 0;   // pauses not yet resumed
};
