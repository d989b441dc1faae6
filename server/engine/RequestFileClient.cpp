/*
 * Carries one framed request to another server through a shared file and polls that file for the
 * answer. Transact runs TransactFor with a host that shows nothing, so both take one path: check,
 * write, wait, poll, remove, verify. The result is 1 only for a verified reply; the other exits go
 * through one failure step that sets the error icon and returns 0.
 */
#include "server/engine/RequestFileClient.h"

#include "platform/PathJoin.h"
#include "server/engine/ClientEventFile.h"
#include "server/engine/ClientEventRecord.h"
#include "protocol/ControllerFrame.h"
#include "server/road/LinkIndicator.h"
#include "server/engine/RequestFileTimeouts.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// Shows nothing: for callers of the plain Transact.
class SilentHost final : public ClientRoadHost {
public:
    void ShowLinkIcon(int) override {}
    void ShowSystemError(int) override {}
};

} // namespace

RequestFileClient::RequestFileClient(platform::Profile profile, std::shared_ptr<LinkSleeper> sleeper)
    : profile_(std::move(profile)), sleeper_(sleeper ? std::move(sleeper) : std::make_shared<RealSleeper>())
{
}

std::filesystem::path RequestFileClient::FilePath() const
{
    return platform::JoinPath(profile_.GetString("Comm", "ServerName"), CLIENT_EVENT_FILE);
}

bool RequestFileClient::AccessDenied(int error)
{
    return error == EACCES || error == EPERM;
}

int RequestFileClient::Transact(const std::uint8_t* frame, std::size_t count, std::uint8_t* rx, std::size_t rxSize)
{
    SilentHost host;
    return TransactFor(host, frame, count, rx, rxSize);
}

int RequestFileClient::TransactFor(ClientRoadHost& host, const std::uint8_t* frame, std::size_t count,
                                   std::uint8_t* rx, std::size_t rxSize)
{
    host.ShowLinkIcon(IDI_LINK_SENDING);
    const auto fail = [&host] {
        host.ShowLinkIcon(IDI_LINK_ERROR);
        return 0;
    };
    // A request the serving side could not read whole would only be ignored there.
    if (!RequestFitsRecord(frame, count) || rxSize < CLIENT_EVENT_REPLY_READ) return fail();

    const ClientEventFile file(FilePath());
    if (const int error = file.WriteRequest(frame, count)) {
        host.ShowSystemError(error);
        return fail();
    }

    sleeper_->Sleep(CLIENT_ANSWER_FIRST_WAIT);
    host.ShowLinkIcon(IDI_LINK_WAITING);

    // Failed opens are counted apart from looks and never reset, so they lengthen the wait instead
    // of using up polls: 60 looks with 9 failed opens among them make 69 sleeps, 6.9 s after the
    // first wait.
    int openFailures = 0;
    for (int looks = 0; looks < CLIENT_ANSWER_POLLS;) {
        sleeper_->Sleep(CLIENT_ANSWER_POLL_WAIT);
        const auto read = file.Read(CLIENT_EVENT_STATE_SIZE + CLIENT_EVENT_REPLY_READ);
        if (read.error) {
            // The file stays: it cannot be opened, so there is nothing to delete either.
            if (AccessDenied(read.error)) {
                host.ShowSystemError(read.error);
                return fail();
            }
            if (++openFailures >= CLIENT_OPEN_ATTEMPTS) return fail();
            continue;
        }
        ++looks;
        // Fewer bytes than the state: not an answer yet.
        if (read.bytes.size() < CLIENT_EVENT_STATE_SIZE) continue;
        const std::int32_t state = DecodeClientEventState(read.bytes.data());
        if (state == SIO_PENDING) continue;

        // Any state but SIO_PENDING ends the wait. The removal comes before the reply is judged,
        // so a rejected reply is cleaned up too.
        file.Remove();
        if (state == SIO_FAILED) return fail();
        const std::size_t n = read.bytes.size() - CLIENT_EVENT_STATE_SIZE;
        // Clears CLIENT_EVENT_REPLY_READ bytes whatever the reply's length, which is why a smaller
        // rxSize was refused at the start; a short reply then has zeros after it, not old bytes.
        std::memset(rx, 0, CLIENT_EVENT_REPLY_READ);
        std::memcpy(rx, read.bytes.data() + CLIENT_EVENT_STATE_SIZE, n);
        // rx is already filled here, so after a 0 it may hold a rejected reply: callers must go by
        // the return value.
        const bool good = CheckFramePrefix(rx, n) == FrameCheck::Good && ReplyFromAskedNode(frame, count, rx, n);
        if (!good) return fail();
        host.ShowLinkIcon(IDI_LINK_OK);
        return 1;
    }
    file.Remove();
    return fail();
}
