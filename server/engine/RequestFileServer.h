#pragma once
// RequestFileServer: the serving side of ClientEvent.sio, offered every link-thread pass before
// the mailboxes (in every link mode but LINK_VIA_SERVER). It reads the file in the ShareBlock's
// dataPath; only a pending request that is a whole frame (0x7E, LEN 4..208, all LEN + 2 bytes
// there, XOR and SUM good) is taken, anything else is left alone and counted. The request goes
// out with SendFrame (the frame rebuilt around its payload); the answer is written back into
// the file, never creating it, and only while the file still holds that request: a good reply
// as SIO_PENDING with the reply bytes, then SIO_DONE last; no good reply as SIO_FAILED. The
// reopen for the answer is retried every 5 ms, a bounded number of times, since the client
// deletes the file when it stops waiting. A request whose answer could not be written is not
// sent again while the file stays as it was (a folder the serving side may read but not write
// would otherwise have the command carried out at every pass). The serving side never deletes
// the file.
// Link thread only (Serve); Counts from any thread.

#include "server/engine/ClientEventFile.h"
#include "server/road/LinkSleeper.h"
#include "server/engine/RequestFileService.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>

struct RequestFileCounts {
    std::uint64_t answered = 0;     // answers written (SIO_DONE or SIO_FAILED)
    std::uint64_t failed = 0;       // of those, SIO_FAILED
    std::uint64_t ignored = 0;      // files not taken: short, not pending, no whole frame, no regular
                                    // file, or a request already sent whose answer could not be written
    std::uint64_t notWritten = 0;   // requests sent whose file could not be reopened or written
    std::uint64_t superseded = 0;   // requests sent whose file held another request by then
};

class RequestFileServer final : public RequestFileService {
public:
    // sleeper: the serving side's waits (empty: a real one).
    explicit RequestFileServer(std::shared_ptr<LinkSleeper> sleeper);

    // True when a request was taken and sent (the pass ends), whether or not its answer could
    // be written back; false when there was none to take.
    bool Serve(CMcuSio& sio) override;

    RequestFileCounts Counts() const;

    // The request file of a data folder.
    static std::filesystem::path FileIn(const char* dataPath, std::size_t size);

private:
    std::shared_ptr<LinkSleeper> sleeper_;
    // The file as it was when a request went out and its answer could not be written back.
    bool haveUnanswered_ = false;
    ClientEventFile::Stamp unanswered_;
    std::atomic<std::uint64_t> answered_{0}, failed_{0}, ignored_{0}, notWritten_{0}, superseded_{0};
};
