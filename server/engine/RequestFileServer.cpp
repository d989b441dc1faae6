/*
 * Takes a request out of a file, sends it over the link and writes the outcome back into the same
 * file. Serve does this in one call and remembers, between calls, the stamp of a request that went
 * out without its answer being stored, so that the next pass can recognise it. The tallies are
 * atomics because Counts may read them while Serve is running.
 */
#include "server/engine/RequestFileServer.h"

#include "platform/PathJoin.h"
#include "server/engine/CMcuSio.h"
#include "server/engine/ClientEventFile.h"
#include "server/engine/ClientEventRecord.h"
#include "server/engine/RequestFileTimeouts.h"

#include <cerrno>
#include <cstring>
#include <string_view>

RequestFileServer::RequestFileServer(std::shared_ptr<LinkSleeper> sleeper)
    : sleeper_(sleeper ? std::move(sleeper) : std::make_shared<RealSleeper>())
{
}

std::filesystem::path RequestFileServer::FileIn(const char* dataPath, std::size_t size)
{
    // The field may be filled to its last byte with no NUL, so the scan is bounded by size.
    const std::string_view folder(dataPath, ::strnlen(dataPath, size));
    return platform::JoinPath(folder, CLIENT_EVENT_FILE);
}

RequestFileCounts RequestFileServer::Counts() const
{
    // Each tally is loaded on its own, so a copy taken during Serve may mix values from before and
    // after one request.
    RequestFileCounts c;
    c.answered = answered_.load();
    c.failed = failed_.load();
    c.ignored = ignored_.load();
    c.notWritten = notWritten_.load();
    c.superseded = superseded_.load();
    return c;
}

bool RequestFileServer::Serve(CMcuSio& sio)
{
    const ShareBlock* share = sio.Share();
    if (!share) return false;
    const ClientEventFile file(FileIn(share->dataPath, sizeof share->dataPath));

    const auto read = file.Read(CLIENT_EVENT_RECORD_SIZE);
    if (read.error) {
        // No request file is the usual case; a link, FIFO or folder in its place is not taken.
        if (read.error != ENOENT) ignored_.fetch_add(1);
        return false;
    }
    std::size_t frameBytes = 0;
    const bool sentBefore = haveUnanswered_ && read.stamp == unanswered_;
    if (sentBefore || CheckPendingRecord(read.bytes.data(), read.bytes.size(), frameBytes) != RequestCheck::Good) {
        ignored_.fetch_add(1);
        return false;
    }
    haveUnanswered_ = false;

    // The frame goes to the transmit buffer as it stands; SendFrame rebuilds it around the
    // payload at position 2.
    const std::uint8_t* frame = read.bytes.data() + CLIENT_EVENT_STATE_SIZE;
    std::memcpy(sio.TransmitBuffer(), frame, frameBytes);
    // LEN counts the payload and the two check bytes: LEN 4 means a 6-byte frame with 2 payload
    // bytes. The record check has to come first, since a LEN below 2 would wrap here.
    const std::size_t payload = frame[1] - 2u;
    const bool good = sio.SendFrame(payload) == 1;

    const std::span<const std::uint8_t> served(read.bytes.data(), CLIENT_EVENT_STATE_SIZE + frameBytes);
    ClientEventFile::WriteBackResult wrote;
    // Only a failed open is retried; any other result ends the loop. 100 attempts have 99 sleeps
    // of 5 ms between them, 495 ms in all.
    for (int attempt = 0; attempt < SERVING_REOPEN_ATTEMPTS; ++attempt) {
        if (attempt > 0) sleeper_->Sleep(SERVING_REOPEN_WAIT);
        wrote = file.WriteAnswer(served, good, sio.ReceiveBuffer());
        if (wrote.result != ClientEventFile::WriteBack::NotOpened) break;
    }
    switch (wrote.result) {
    case ClientEventFile::WriteBack::Written:
        answered_.fetch_add(1);
        if (!good) failed_.fetch_add(1);
        sleeper_->Sleep(SERVING_AFTER_ANSWER_WAIT);
        break;
    case ClientEventFile::WriteBack::Superseded:
        superseded_.fetch_add(1);
        break;
    case ClientEventFile::WriteBack::NotOpened:
    case ClientEventFile::WriteBack::WriteFailed:
        notWritten_.fetch_add(1);
        haveUnanswered_ = true;
        // A failed write may itself have changed the file, so the stamp it returned is kept; if
        // the file was never opened, the stamp from the first read still describes it. With the
        // wrong one, the next pass would take the request for a new one and send it again.
        unanswered_ = wrote.result == ClientEventFile::WriteBack::WriteFailed ? wrote.stamp : read.stamp;
        break;
    }
    return true;
}
