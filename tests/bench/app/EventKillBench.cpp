// 537Server storing the events of a simulated door controller on a pty (COM1, network form 1,
// backup on), killed with SIGKILL again and again and started again over the same files, while
// the controller keeps the events that were not deleted. Two kinds of rounds:
//  - spread: the kill comes a set delay after a poll the controller answered, the delays
//    spread in 3 ms steps over 0..57 ms (the poll, its reply's 35 ms silence, the store, the
//    "DEL" and its reply);
//  - forced stops: the bench holds the writers' lock of the backup message file or (from the
//    poll on) of the attendance file, so that the server waits inside the event's store after
//    the record is in the data folder's message file; it is killed as soon as it is there.
// At the end one last start lets the server store what is left, and the day files are counted
// against what the controller handed out: lost (deleted from the controller, not in the data
// folder's file), doubled (there more than once), torn (a file that is not whole records, or a
// record that is no event of the controller), and attendance stamps missing (each event has its
// own user). Run by hand; not a test.
//
//   event_kill_bench [--rounds N] [--stops N] [--server PATH] [--verbose]
//
// --rounds: spread rounds (40); --stops: forced-stop rounds (20, half of each kind).

#include "platform/Profile.h"
#include "records/DutyRecord.h"
#include "records/MessageRecord.h"
#include "server/engine/ShareBlock.h"
#include "server/engine/ShareBlockDefaults.h"
#include "sim/SimDoorController.h"
#include "sim/SimLine.h"
#include "tests/support/SpawnedProgram.h"
#include "tests/support/TestEnv.h"
#include "tests/support/WaitFor.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <sys/file.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr std::uint8_t kNode = 1;
constexpr std::uint8_t kAttendanceCode = 9;
// The users of an attendance file of the rebuilt shared block.
constexpr int kUsers = 5000;
// Events beyond those the rounds take, for the last start.
constexpr int kSpareEvents = 20;
// Record positions 16..19 of each event: its number (big-endian); 20: a mark.
constexpr std::size_t kSeqAt = 16;
constexpr std::uint8_t kMark = 0xA5;

// All events are of 08:00 .. 17:59 on Saturday 1 March 2008 (one message file, one attendance
// file), event k of user k + 1 at minute 480 + k % 600.
int MinutesOf(int k)
{
    return 480 + k % 600;
}

// The poll reply's data after DID and code (record positions 2..31).
std::vector<std::uint8_t> EventData(int k)
{
    const int user = k + 1;
    const int minutes = MinutesOf(k);
    std::vector<std::uint8_t> d(30, 0);
    d[0] = 1;                                              // 2: source
    d[1] = static_cast<std::uint8_t>(k % 60);              // 3: second
    d[2] = static_cast<std::uint8_t>(minutes % 60);        // 4: minute
    d[3] = static_cast<std::uint8_t>(minutes / 60);        // 5: hour
    d[4] = 7;                                              // 6: weekday (Saturday)
    d[5] = 1;                                              // 7: day
    d[6] = 3;                                              // 8: month
    d[7] = 8;                                              // 9: year
    d[9] = static_cast<std::uint8_t>(user >> 8);           // 11, 12: user
    d[10] = static_cast<std::uint8_t>(user & 0xFF);
    for (int b = 0; b < 4; ++b) d[kSeqAt - 2 + b] = static_cast<std::uint8_t>(k >> (24 - 8 * b));
    d[kSeqAt - 2 + 4] = kMark;
    return d;
}

struct Installation {
    testsupport::TestEnv env;
    fs::path data = env.DataDir();
    fs::path backup = env.Root() / "backup";
    fs::path msg = data / "20080301.msg";
    fs::path dut = data / "20080301.dut";
    fs::path backupMsg = backup / "20080301.msg";
    SimLine line;
    std::shared_ptr<SimDoorController> controller = std::make_shared<SimDoorController>(kNode);
    std::string serverPath = SERVER_PATH;

    const int events;

    explicit Installation(int eventCount) : events(eventCount)
    {
        fs::create_directories(backup);
        fs::copy_file(fs::path(PELOX_RES_DIR) / "Server.bmp", data / "Server.bmp");
        fs::copy(fs::path(PELOX_RES_DIR) / "Language", data / "Language");
        platform::Profile profile("537Server");
        profile.WriteString("Files", "Path", data.string() + "/");
        profile.WriteString("Files", "UserMap", "VelmorShare.map");
        profile.WriteString("Files", "Access", "Access.dat");
        profile.WriteInt("Files", "CHECK_BACKUP", 1);
        profile.WriteString("Files", "BACKUP_PATH", backup.string() + "/");
        profile.WriteString("Comm", "Port", "COM1");
        profile.WriteInt("Comm", "Poll", 1);
        profile.WriteInt("Comm", "Polltm", 200);
        profile.WriteInt("Settings", "TimeCheck", 0);
        profile.WriteString("Window Pos", "Rect", "0000 0000 0800 0600");   // not a first start
        auto share = std::make_unique<ShareBlock>();
        std::memset(share.get(), 0, sizeof *share);
        RebuildShareBlock(*share);
        share->networkForm = 1;
        share->pollNode[kNode] = 1;
        std::ofstream(data / "VelmorShare.map", std::ios::binary)
            .write(reinterpret_cast<const char*>(share.get()), sizeof *share);

        for (int k = 0; k < events; ++k) controller->PushEvent(kAttendanceCode, EventData(k));
        line.Attach(controller);
        line.Start();
        env.LinkDevice("COM1", line.SlavePath());
    }
    ~Installation() { line.Stop(); }

    std::unique_ptr<testsupport::SpawnedProgram> Spawn() const
    {
        return std::make_unique<testsupport::SpawnedProgram>(
            std::vector<std::string>{serverPath},
            std::vector<std::string>{"QT_QPA_PLATFORM=offscreen", "LC_ALL=en_US.UTF-8"});
    }
};

std::uintmax_t SizeOf(const fs::path& p)
{
    std::error_code ec;
    const auto n = fs::file_size(p, ec);
    return ec ? 0 : n;
}

// Holds the writers' lock of a file for a scope, as another writer would.
class HeldFile {
public:
    explicit HeldFile(const fs::path& p) : fd_(::open(p.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644))
    {
        if (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~HeldFile()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    bool Held() const { return fd_ >= 0; }

private:
    int fd_;
};

void Kill(testsupport::SpawnedProgram& p)
{
    ::kill(p.Pid(), SIGKILL);
    p.WaitExit(30s);
}

enum class Round { Spread, BackupStop, AttendanceStop };

const char* NameOf(Round r)
{
    switch (r) {
    case Round::Spread: return "spread";
    case Round::BackupStop: return "stop at the backup copy";
    case Round::AttendanceStop: return "stop at the attendance file";
    }
    return "";
}

// One round; false when the server did not get to the moment of its kill in time.
bool RunRound(Installation& in, Round kind, std::chrono::microseconds delay)
{
    std::unique_ptr<HeldFile> held;
    if (kind == Round::BackupStop) held = std::make_unique<HeldFile>(in.backupMsg);
    const int polls = in.controller->Polls();
    const std::uintmax_t size = SizeOf(in.msg);
    const auto server = in.Spawn();
    if (!server->Started()) return false;
    bool reached = testsupport::WaitFor([&] { return in.controller->Polls() > polls; }, 30s);
    if (kind == Round::Spread) std::this_thread::sleep_for(delay);
    // The attendance file only from the poll on: the start may have an attendance update of
    // its own to make (an event the last kill left pending). The store comes after the
    // reply's 35 ms of silence.
    if (kind == Round::AttendanceStop) held = std::make_unique<HeldFile>(in.dut);
    if (kind != Round::Spread)
        reached = reached && held->Held() && testsupport::WaitFor([&] { return SizeOf(in.msg) > size; }, 30s);
    Kill(*server);
    return reached;
}

struct Count {
    std::size_t records = 0, lost = 0, doubled = 0, torn = 0, stampsMissing = 0;
};

Count CountFiles(const Installation& in, int handedOut)
{
    Count c;
    std::ifstream f(in.msg, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(f)), {});
    c.torn = bytes.size() % MESSAGE_RECORD_SIZE != 0 ? 1 : 0;
    std::map<int, int> seen;
    for (std::size_t at = 0; at + MESSAGE_RECORD_SIZE <= bytes.size(); at += MESSAGE_RECORD_SIZE) {
        ++c.records;
        const std::uint8_t* r = bytes.data() + at;
        int k = 0;
        for (int b = 0; b < 4; ++b) k = (k << 8) | r[kSeqAt + b];
        if (r[1] != kAttendanceCode || r[kSeqAt + 4] != kMark || k < 0 || k >= in.events) {
            ++c.torn;
            continue;
        }
        ++seen[k];
    }
    for (const auto& [k, n] : seen)
        if (n > 1) c.doubled += static_cast<std::size_t>(n - 1);
    std::ifstream d(in.dut, std::ios::binary);
    const std::vector<std::uint8_t> duty((std::istreambuf_iterator<char>(d)), {});
    for (int k = 0; k < handedOut; ++k) {
        if (!seen.count(k)) ++c.lost;
        const std::size_t at = static_cast<std::size_t>(k + 1) * DUTY_RECORD_SIZE;
        if (at + DUTY_RECORD_SIZE > duty.size()) {
            ++c.stampsMissing;
            continue;
        }
        const DutyRecord r = DutyRecord::Decode(duty.data() + at);
        if (r.count != 1 || r.slots[0] != MinutesOf(k)) ++c.stampsMissing;
    }
    return c;
}

} // namespace

int main(int argc, char** argv)
{
    int rounds = 40;
    int stops = 20;
    bool verbose = false;
    std::string server = SERVER_PATH;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--verbose") == 0) verbose = true;
        if (i + 1 >= argc) continue;
        if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::max(0, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--stops") == 0) stops = std::max(0, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--server") == 0) server = argv[i + 1];
    }
    // One event a round at the most (each round's kill comes within its first event), each of its own user.
    Installation in(std::min(rounds + stops + kSpareEvents, kUsers - 1));
    in.serverPath = server;
    std::map<Round, int> done;
    for (int i = 0; i < rounds + stops; ++i) {
        const Round kind = i < rounds ? Round::Spread : (i - rounds) % 2 == 0 ? Round::BackupStop : Round::AttendanceStop;
        const auto delay = std::chrono::microseconds(3000 * (i % 20));
        const std::size_t pendingBefore = in.controller->PendingEvents();
        const bool reached = RunRound(in, kind, delay);
        if (reached) ++done[kind];
        if (verbose)
            std::printf("round %d: %s%s%s, events left %zu -> %zu, records %ju\n", i + 1, NameOf(kind),
                        kind == Round::Spread ? (" " + std::to_string(delay.count() / 1000) + " ms").c_str() : "",
                        reached ? "" : " (not reached)", pendingBefore, in.controller->PendingEvents(),
                        SizeOf(in.msg) / MESSAGE_RECORD_SIZE);
        std::fflush(stdout);
    }
    // The last start stores what is left; SIGTERM once the controller is empty.
    const auto last = in.Spawn();
    const bool emptied = testsupport::WaitFor([&] { return in.controller->PendingEvents() == 0; }, 600s);
    ::kill(last->Pid(), SIGTERM);
    if (last->WaitExit(30s) < 0) Kill(*last);

    const int handedOut = in.events - static_cast<int>(in.controller->PendingEvents());
    const Count c = CountFiles(in, handedOut);
    std::printf("| rounds | spread kills | stops at the backup copy | stops at the attendance file | events handed out | "
                "records | lost | doubled | torn | attendance stamps missing |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|\n");
    std::printf("| %d | %d | %d | %d | %d | %zu | %zu | %zu | %zu | %zu |\n", rounds + stops, done[Round::Spread],
                done[Round::BackupStop], done[Round::AttendanceStop], handedOut, c.records, c.lost, c.doubled, c.torn,
                c.stampsMissing);
    if (!emptied) std::printf("the last start did not store every event within 600 s\n");
    const bool clean = emptied && c.lost == 0 && c.doubled == 0 && c.torn == 0 && c.stampsMissing == 0 &&
                       done[Round::Spread] == rounds && done[Round::BackupStop] + done[Round::AttendanceStop] == stops;
    return clean ? 0 : 1;
}
