#pragma once
// The GSM road: the engine's 256 CGsmChannels (index = node number) on one shared PeloxComm
// port object, the dial schedule that SendFrame's GSM road applies, and the GSM rules of the
// link thread's polling step.
//
// Wiring (CMcuSio): this object is the engine's Parts.gsm; the engine's Start calls Start()
// (0: no port object, the start fails), which also creates GSMTable.xls when it is missing
// and loads it; the main frame hands itself over with SetMainFrame and withdraws with
// SetMainFrame(nullptr, nullptr); the engine gives its network form with
// SetNetworkFormSource; the link thread calls AfterPollEvent and AfterEmptyPoll after each
// poll of a node for which HasModemPort is true. The destructor hangs up every connected
// channel and deletes the port object.
//
// Threads: Transact, AfterPollEvent, AfterEmptyPoll and HangUpAll on the link thread; Start,
// Channel() writes and the destructor while no link thread runs; SetMainFrame and
// SetNetworkFormSource on any thread (the form source is called on the link thread).

#include "platform/Clock.h"
#include "server/dialup/CGsmChannel.h"
#include "server/dialup/GsmRoad.h"
#include "server/dialup/GsmShellSlot.h"
#include "server/dialup/GsmWorkbook.h"
#include "server/road/LinkSleeper.h"
#include "server/dialup/PeloxCommApi.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>

inline constexpr int GSM_CHANNELS = 256;
inline constexpr std::uint8_t GSM_BROADCAST_NODE = 255;
// Empty polls in a row after which a call is ended once its connection minute is over.
inline constexpr int GSM_EMPTY_POLL_LIMIT = 10;

class GsmChannels final : public GsmRoad {
public:
    // Where the GSM table is: its workbook layer and the file's path (read at each Start; an
    // empty path: no table, no GSM node).
    struct Table {
        std::shared_ptr<GsmWorkbook> workbook;
        std::function<std::filesystem::path()> path;
    };

    // Empty members get the real library, the system clock, a real sleeper and GSMTable.xls
    // in the data folder of 537Server's profile (Files/Path).
    GsmChannels(std::shared_ptr<PeloxCommApi> api = nullptr, std::shared_ptr<const platform::Clock> clock = nullptr,
                std::shared_ptr<LinkSleeper> sleeper = nullptr, Table table = {});
    ~GsmChannels() override;
    GsmChannels(const GsmChannels&) = delete;
    GsmChannels& operator=(const GsmChannels&) = delete;

    // Engine start: creates the shared port object (once) and gives it to every channel,
    // whose modem port and dial times are cleared; then creates the GSM table when it is
    // missing and loads it (GsmTable.h; a table that cannot be made or read leaves the nodes
    // read so far). 1; 0 when the library gives no port object. User-interface thread.
    int Start() override;
    // The results of the last Start's table creation and loading (1, or 0 after an error).
    int TableCreated() const { return tableCreated_; }
    int TableLoaded() const { return tableLoaded_; }
    std::vector<std::string> TableRefusals() const override { return tableRefusals_; }

    CGsmChannel& Channel(std::uint8_t node) { return channels_[node]; }
    const CGsmChannel& Channel(std::uint8_t node) const { return channels_[node]; }

    // The main frame for popups and the tray icon of the channels and the road.
    void SetMainFrame(LinkIndicator* icons, PopupSink* popups) { shell_.Set(icons, popups); }
    // Where the engine's network form is read: it names the poll command that is held back
    // outside the dial times (CMD_POLL_EVENT in forms 0 and 1, CMD_POLL_EVENT_NET in 2 and 3).
    // Unset: form 1.
    void SetNetworkFormSource(std::function<std::int32_t()> form);
    // True once the link thread is asked to end: dials and hang-ups end between their steps
    // (CGsmChannel). Set while no link thread runs; null: never. Cleared before the
    // destructor's hang-up.
    void SetStopCheck(std::function<bool()> stopRequested) { stopRequested_ = std::move(stopRequested); }

    // --- GsmRoad (link thread) ---
    // True for a node 0..254 whose channel has a modem port.
    bool HasModemPort(std::uint8_t node) const override;
    // The GSM road of SendFrame for `node` (the frame's target): exchanges at once over a call
    // that is up; otherwise hangs up every call and dials when the schedule says so.
    int Transact(std::uint8_t node, const std::uint8_t* payload, std::size_t n, std::uint8_t* rx,
                 std::size_t rxSize) override;

    // --- The link thread's GSM rules, after a poll of a node with a modem port ---

    // The poll brought an event, stored and deleted: empty polls := 0. The engine ends the
    // pass on the node (the scan stays on it while it delivers).
    void AfterPollEvent(std::uint8_t node) override;
    // The poll brought no event or no reply. True: the pass ends here with the scan on the
    // node, and the poll counts neither as answered nor as failed; false: it counts as usual
    // and the scan moves on. While a call is up the node stays after fewer than ten empty polls
    // and, after ten, while the connection minute lasts; then the call is hung up (empty polls
    // := 0) and false is returned. Without a call: false.
    bool AfterEmptyPoll(std::uint8_t node) override;

    // Hangs up every connected channel.
    void HangUpAll();

private:
    int NowMinute(int* day = nullptr) const;
    bool IsHeldPoll(std::uint8_t ctl) const;
    int Exchange(CGsmChannel& ch, const std::uint8_t* payload, std::size_t n, std::uint8_t* rx, std::size_t rxSize);
    void Icon(int id) const { shell_.Icon(id); }

    std::shared_ptr<PeloxCommApi> api_;
    std::shared_ptr<const platform::Clock> clock_;
    std::shared_ptr<LinkSleeper> sleeper_;
    Table table_;
    int tableCreated_ = 0;
    int tableLoaded_ = 0;
    std::vector<std::string> tableRefusals_;
    GsmShellSlot shell_;
    PeloxPort* port_ = nullptr;

    mutable std::mutex formMutex_;
    std::function<std::int32_t()> form_;

    std::function<bool()> stopRequested_;
    std::array<CGsmChannel, GSM_CHANNELS> channels_;
};
