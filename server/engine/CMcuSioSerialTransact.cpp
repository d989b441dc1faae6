// The serial and modem road: one framed request out, one reply frame in.

#include "server/engine/CMcuSio.h"

#include "protocol/ControllerFrame.h"
#include "server/engine/LinkTimeouts.h"

int CMcuSio::SerialTransact(std::size_t count)
{
    const std::int32_t mode = linkMode_.load();
    if (count == 0 || count > tx_.size()) return 0;

    // The modem's line is held for the whole exchange, so a hang-up meanwhile cannot free it.
    std::shared_ptr<SerialLine> modemLine;
    SerialLine* line = nullptr;
    if (mode == LINK_MODEM) {
        if (!modemLine_->Connected()) return 0;
        modemLine = modemLine_->CommLine();
        line = modemLine.get();
    } else if (mode == LINK_SERIAL) {
        line = serialLine_.get();
    }
    if (line == nullptr) return 0;

    mainFrame_.Show(IDI_LINK_SENDING);
    if (mode == LINK_SERIAL) line->SetRts(true);
    linkState_.store(LinkState::Waiting);

    if (!line->Write(tx_.data(), count, SERIAL_WRITE_LIMIT)) {
        // What did not go out is dropped, so it cannot run into the next request.
        line->Purge();
        if (mode == LINK_SERIAL) line->ClearError();
        else modemLine_->OnWriteFailure();
        return 0;
    }

    sleeper_->Sleep(SERIAL_TURNAROUND_WAIT);
    mainFrame_.Show(IDI_LINK_WAITING);
    const LineRead r = line->Read(rx_.data(), SERIAL_READ_MAX);
    // Exactly LEN + 2 bytes: one byte more is a refused reply too.
    const bool good = r.ok && r.count <= SERIAL_READ_MAX && CheckFrameExact(rx_.data(), r.count) == FrameCheck::Good;

    line->ClearError();
    line->Purge();

    if (good) {
        linkState_.store(LinkState::Good);
        mainFrame_.Show(IDI_LINK_OK);
        consecutiveFailures_.store(0);
    } else {
        linkState_.store(LinkState::Failed);
        mainFrame_.Show(IDI_LINK_ERROR);
        const std::int32_t failures = consecutiveFailures_.fetch_add(1) + 1;
        if (mode == LINK_MODEM && failures > MODEM_FAILURE_LIMIT) modemLine_->OnWriteFailure();
    }

    if (mode == LINK_MODEM) sleeper_->Sleep(MODEM_EXCHANGE_WAIT);
    return good ? 1 : 0;
}
