// Engine start and stop: the shared block in its file, the kernel objects, the link thread's
// start and end.

#include "server/engine/CMcuSio.h"

#include "platform/PathJoin.h"
#include "server/engine/EventStoreSink.h"
#include "server/engine/LinkTimeouts.h"
#include "server/engine/ShareBlockDefaults.h"

#include <atomic>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <utility>

namespace {

constexpr std::string_view FILES = "Files";
constexpr std::string_view STOP_BUSY_MESSAGE = "Close SIO thread Error";
// The backing file and the block in it are the owner's only: any local user who could write
// the mailboxes could drive the doors.
constexpr mode_t BACKING_FILE_MODE = S_IRUSR | S_IWUSR;

bool MakeOwnerOnly(const std::filesystem::path& file)
{
    ::chmod(file.c_str(), BACKING_FILE_MODE);
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 && (st.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

void Mirror(std::int32_t& field, std::int32_t value)
{
    ShareStore(field, value);
}

} // namespace

int CMcuSio::Start()
{
    if (threadRunning_.load() || linkThread_.joinable()) return 0;
    ReleaseObjects();   // those of an earlier start that was not stopped

    const std::string folder = profile_.GetString(FILES, "Path");
    const std::string name = profile_.GetString(FILES, "UserMap");
    if (folder.empty() || name.empty() || !FitsDataPath(folder)) return 0;

    if (!gsm_->Start()) return 0;
    consecutiveFailures_.store(0);

    // "PeloxUser00Event" has one live creator at most: a second engine stops here, before it
    // touches any file or name that the first one's clients use.
    auto serverEvent = platform::NamedEvent::Create(PELOX_SERVER_EVENT_NAME);
    auto msgSemaphore = platform::NamedSemaphore::Create(PELOX_MESSAGE_SEMAPHORE);
    auto requestSemaphore = platform::NamedSemaphore::Create(PELOX_REQUEST_SEMAPHORE);
    if (!serverEvent || !msgSemaphore || !requestSemaphore) return 0;

    // Opened or created, and sized in place: a client that has the block mapped keeps seeing
    // it through a rebuild. Not yet published: a client that attaches now would write into
    // mailboxes that the reset below clears.
    const std::filesystem::path file = platform::JoinPath(folder, name);
    long long before = -1;
    auto mapping = platform::FileMapping::CreateUnpublished(PELOX_SHARE_NAME, file, SHARE_BLOCK_SIZE, &before);
    if (!mapping || !MakeOwnerOnly(file)) return 0;
    auto* share = reinterpret_cast<ShareBlock*>(mapping->Data());

    if (!ShareBlockLayoutValid(*share, before)) {
        RebuildShareBlock(*share);
        profile_.WriteInt("Comm", "Poll", 1);
        pollOn_.store(true);
    }
    ResetShareBlockForStart(*share, folder);
    networkFormCopy_.store(share->networkForm);
    Mirror(share->threadEvent, SHARE_THREAD_EVENT_MIRROR);
    Mirror(share->userEvent[0], SHARE_USER_EVENT_MIRROR);

    // What a client waits for comes last: the thread event's waiter and the block's name.
    auto threadEvent = platform::NamedEvent::Create(PELOX_THREAD_EVENT_NAME);
    if (!threadEvent || !mapping->Publish()) return 0;

    {
        std::unique_lock life(lifeMutex_);
        mapping_ = std::move(mapping);
        share_ = share;
        threadEvent_ = std::move(threadEvent);
        serverEvent_ = std::move(serverEvent);
        msgSemaphore_ = std::move(msgSemaphore);
        requestSemaphore_ = std::move(requestSemaphore);
    }
    if (ownEventStore_)
        events_ = std::make_shared<EventStoreSink>(EventStoreSettings::FromProfile(profile_), *clock_, *msgSemaphore_,
                                                   *share_, semaphoreWait_);
    errorLog_->Open(folder);
    if (!portNote_.empty()) errorLog_->Insert(std::exchange(portNote_, {}));
    // A GSM row refused at load leaves its node a serial node: said once, here.
    for (const std::string& refusal : gsm_->TableRefusals()) errorLog_->Insert(refusal);
    keepRunning_.store(true);
    stopping_.store(false);
    return 1;
}

int CMcuSio::RunLinkThread()
{
    if (!threadEvent_ || linkThread_.joinable()) return 0;
    // A new thread starts unpaused. Cleared here, before it starts, not by the thread itself:
    // a pause asked for once this returns must stand.
    ClearPause();
    // Set here already, so that Transact and Stop see the thread from this moment.
    SetThreadRunning(true);
    try {
        linkThread_ = std::thread([this] { SioThreadProc(*this); });
    } catch (const std::system_error&) {
        SetThreadRunning(false);
        return 0;
    }
    return 1;
}

int CMcuSio::Stop()
{
    if (!threadRunning_.load()) return 1;
    errorLog_->Insert(ERROR_LOG_EXIT);

    // A request still waiting gives up at once and lets the semaphore go.
    stopping_.store(true);
    {
        std::shared_lock life(lifeMutex_);
        if (serverEvent_) serverEvent_->Set();
    }
    const bool held = requestSemaphore_ && platform::WaitWithin(semaphoreWait_, *requestSemaphore_, REQUEST_SEMAPHORE_WAIT);
    if (!held) notifier_->ShowMessage(STOP_BUSY_MESSAGE);

    keepRunning_.store(false);
    WakeLinkThread();
    // The acknowledgement: "PeloxUser00Event", or the flag it follows (a request still
    // waiting may take the event).
    const auto deadline = std::chrono::steady_clock::now() + STOP_ACK_WAIT;
    while (serverEvent_ && threadRunning_.load() && std::chrono::steady_clock::now() < deadline)
        if (serverEvent_->Wait(SERVER_EVENT_SLICE)) break;
    // Past the acknowledgement's bound the thread is still inside a bounded exchange: the join
    // waits for its end, so nothing it uses is freed under it.
    if (linkThread_.joinable()) linkThread_.join();

    // Only a hold of its own: releasing another request's hold would let two requests share
    // mailbox 0.
    if (held) requestSemaphore_->Release();
    ReleaseObjects();
    return 1;
}

void CMcuSio::ReleaseObjects()
{
    std::unique_lock life(lifeMutex_);
    // The store refers to the semaphore and the block released below.
    if (ownEventStore_) events_ = std::make_shared<NoEventSink>();
    for (auto& ev : clientEvents_) ev.reset();
    if (mapping_ && share_) {
        for (auto& mirror : share_->userEvent) Mirror(mirror, 0);
        Mirror(share_->threadEvent, 0);
    }
    requestSemaphore_.reset();
    msgSemaphore_.reset();
    threadEvent_.reset();
    serverEvent_.reset();
    if (mapping_) {
        share_ = nullptr;
        mapping_.reset();
    }
}

void CMcuSio::WakeLinkThread()
{
    std::shared_lock life(lifeMutex_);
    if (threadEvent_) threadEvent_->Set();
}
