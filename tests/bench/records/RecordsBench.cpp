// records_bench [events]: in one run, on the file system of the temporary folder,
//  1. events stored per second by EventStore::StoreEvent (message file, attendance file, ring,
//     "McuMsgServer" included) against plain 100-byte appends to one file (open, write, close
//     per record, as every writer of the shared files does), as a ratio; without and with the
//     fdatasync of each event's record;
//  2. one attendance update at 5,000 and at 20,000 users per file, as a ratio.
// Each figure is the median of seven rounds; the two attendance sizes take turns going first.

#include "server/engine/EventStore.h"
#include "tests/support/FakeClock.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <string>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRounds = 7;

// Ends the run with the reason: the step that failed and the system's word on it.
[[noreturn]] void Fail(const char* step)
{
    const int err = errno;
    std::fprintf(stderr, "records_bench: %s failed: %s\n", step, err ? std::strerror(err) : "no system error");
    std::exit(1);
}

// An event the store kept: its message file is probed again, so that the run says whether
// another writer held it (the store's attempts give up on a held file) or what else it was.
[[noreturn]] void EventKept(const std::filesystem::path& folder)
{
    const auto file = MessageFile::PathFor(folder.string(), 2008, 3, 1);
    errno = 0;
    if (!MessageFile::Open(file, {1, std::chrono::milliseconds(0)}))
        Fail(errno == EWOULDBLOCK ? "stored event (its message file is held by another writer)"
                                  : "stored event (its message file does not open)");
    Fail("stored event (the message file opens now: the append, its sync or the semaphore)");
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Seconds per operation of `op` run n times.
template <class Op>
double PerOp(int n, Op op)
{
    const auto start = Clock::now();
    for (int i = 0; i < n; ++i) op(i);
    return std::chrono::duration<double>(Clock::now() - start).count() / n;
}

double PlainAppends(const std::filesystem::path& file, int n, bool sync)
{
    std::filesystem::remove(file);
    std::uint8_t record[MESSAGE_RECORD_SIZE] = {0x20, 0x09};
    return PerOp(n, [&](int) {
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd < 0 || ::write(fd, record, sizeof record) != static_cast<ssize_t>(sizeof record)) Fail("plain append");
        if (sync) ::fdatasync(fd);
        ::close(fd);
    });
}

std::vector<std::uint8_t> EventReply(int user)
{
    // Form 1: code 9, source 1, 08:15:30 Saturday 1 March 2008, the user, duty type 1.
    std::vector<std::uint8_t> r = {0x20, 0x05, 0x09, 0x01, 0x1E, 0x0F, 0x08, 0x07, 0x01, 0x03, 0x08, 0x00,
                                   static_cast<std::uint8_t>(user >> 8), static_cast<std::uint8_t>(user), 0x20};
    r.resize(33, 0);
    return r;
}

struct Rig {
    std::filesystem::path folder;
    platform::FakeClock clock;
    std::unique_ptr<platform::NamedSemaphore> sem;
    std::unique_ptr<ShareBlock> share = std::make_unique<ShareBlock>();
    std::unique_ptr<EventStore> store;

    Rig(const std::filesystem::path& f, bool sync, int users) : folder(f)
    {
        platform::LocalTime t;
        t.year = 2008;
        t.month = 3;
        t.day = 1;
        t.hour = 8;
        t.minute = 15;
        t.second = 40;
        t.weekday = 7;
        clock.Set(t);
        sem = platform::NamedSemaphore::Create("McuMsgServer");
        if (!sem) Fail("creating \"McuMsgServer\"");
        share->networkForm = 1;
        share->dayStart = 239;
        share->dutyUsers = users;
        EventStoreSettings s;
        s.dataFolder = folder.string();
        s.syncEvents = sync;
        store = std::make_unique<EventStore>(s, clock, *sem, *share);
    }
};

double StoreEvents(const std::filesystem::path& folder, int n, bool sync)
{
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    Rig rig(folder, sync, 5000);
    // The day's first event shapes the attendance file; that is not the steady cost.
    if (rig.store->StoreEvent(5, EventReply(0), 0) != EventOutcome::Stored) EventKept(folder);
    std::vector<std::vector<std::uint8_t>> replies;
    for (int i = 0; i < 64; ++i) replies.push_back(EventReply((i * 977) % 5000));
    return PerOp(n, [&](int i) {
        if (rig.store->StoreEvent(5, replies[static_cast<std::size_t>(i) % replies.size()], 0) != EventOutcome::Stored)
            EventKept(folder);
    });
}

double DutyUpdate(const std::filesystem::path& folder, int users, int n)
{
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    Rig rig(folder, false, users);
    MessageRecord r;
    r[1] = 9;
    r[4] = 15;
    r[5] = 8;
    r[6] = 7;
    r[7] = 1;
    r[8] = 3;
    r[9] = 8;
    if (!rig.store->UpdateDutyFile(r)) Fail("first attendance update"); // shapes the file
    std::mt19937 rng(7);
    std::vector<MessageRecord> records;
    for (int i = 0; i < 256; ++i) {
        const int user = static_cast<int>(rng() % static_cast<unsigned>(users));
        r[11] = static_cast<std::uint8_t>(user >> 8);
        r[12] = static_cast<std::uint8_t>(user);
        r[4] = static_cast<std::uint8_t>(rng() % 60);
        records.push_back(r);
    }
    return PerOp(n, [&](int i) {
        if (!rig.store->UpdateDutyFile(records[static_cast<std::size_t>(i) % records.size()])) Fail("attendance update");
    });
}

// The parts of one stored event: the semaphore, the message-file append helper.
double SemaphorePair(const std::filesystem::path& folder, int n)
{
    Rig rig(folder, false, 5000);
    return PerOp(n, [&](int) {
        if (!rig.sem->Wait(MSG_SERVER_WAIT)) Fail("waiting for \"McuMsgServer\"");
        rig.sem->Release();
    });
}

double HelperAppends(const std::filesystem::path& file, int n)
{
    std::filesystem::remove(file);
    MessageRecord r;
    return PerOp(n, [&](int) {
        if (!AppendMessageRecord(file, r, {1, std::chrono::milliseconds(0)}, false)) Fail("message-file append helper");
    });
}

} // namespace

int main(int argc, char** argv)
{
    const int n = argc > 1 ? std::max(100, std::atoi(argv[1])) : 20000;
    const int nSync = std::max(50, n / 40);
    char tmpl[] = "/tmp/records-bench-XXXXXX";
    if (!::mkdtemp(tmpl)) return 1;
    const std::filesystem::path root = tmpl;
    ::setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
    std::filesystem::create_directories(root / "run");

    std::vector<double> plain, store, plainSync, storeSync, duty5k, duty20k, sem, helper;
    for (int round = 0; round < kRounds; ++round) {
        plain.push_back(PlainAppends(root / "plain.msg", n, false));
        store.push_back(StoreEvents(root / "store", n, false));
        plainSync.push_back(PlainAppends(root / "plain.msg", nSync, true));
        storeSync.push_back(StoreEvents(root / "store", nSync, true));
        if (round % 2) duty20k.push_back(DutyUpdate(root / "duty", 20000, n));
        duty5k.push_back(DutyUpdate(root / "duty", 5000, n));
        if (round % 2 == 0) duty20k.push_back(DutyUpdate(root / "duty", 20000, n));
        sem.push_back(SemaphorePair(root / "store", n));
        helper.push_back(HelperAppends(root / "helper.msg", n));
    }
    const double p = Median(plain), s = Median(store), ps = Median(plainSync), ss = Median(storeSync);
    const double d5 = Median(duty5k), d20 = Median(duty20k);
    std::printf("events per round: %d (with fdatasync: %d), rounds: %d, medians\n", n, nSync, kRounds);
    std::printf("plain appends (open, write, close)      %10.0f /s  %7.2f us\n", 1 / p, p * 1e6);
    std::printf("stored events (no fdatasync)            %10.0f /s  %7.2f us  ratio %.2f\n", 1 / s, s * 1e6, s / p);
    std::printf("plain appends with fdatasync            %10.0f /s  %7.2f us\n", 1 / ps, ps * 1e6);
    std::printf("stored events (fdatasync, the default)  %10.0f /s  %7.2f us  ratio %.2f\n", 1 / ss, ss * 1e6, ss / ps);
    std::printf("attendance update,  5000 users per file %10.0f /s  %7.2f us\n", 1 / d5, d5 * 1e6);
    std::printf("attendance update, 20000 users per file %10.0f /s  %7.2f us  ratio %.2f\n", 1 / d20, d20 * 1e6,
                d20 / d5);
    std::printf("parts: \"McuMsgServer\" wait and release %7.2f us, message-file append helper %7.2f us\n",
                Median(sem) * 1e6, Median(helper) * 1e6);
    std::filesystem::remove_all(root);
    return 0;
}
