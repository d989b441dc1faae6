#pragma once
// ClientEvent.sio on disk: the reads and writes of the request file, for the client and the
// serving side. The folder may be on a network file system shared by two PCs, so every read
// opens the file anew (a fresh open is what shows the other PC's writes), and the answer is
// written with its final state last, after the reply bytes are flushed: a reader that sees
// SIO_DONE sees the whole reply.
//
// The file is opened without following a symbolic link and only when it is a regular file
// (a FIFO or device planted in the folder can neither hang the link thread nor take the
// answer). Who may write it is decided by the folder: the client creates it 0660, so the
// serving server writes it through the group that the two servers' users share.
// Link thread of either server; one object per file name, no state kept between calls.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

class ClientEventFile {
public:
    explicit ClientEventFile(std::filesystem::path path) : path_(std::move(path)) {}
    const std::filesystem::path& Path() const { return path_; }

    // Client: creates the file when it is missing, empties it and writes the pending record
    // (SIO_PENDING and the count bytes of the framed request) in one write. 0, or the errno of
    // the failure (a file that is not a regular one gives EINVAL).
    int WriteRequest(const std::uint8_t* frame, std::size_t count) const;

    // Which file, and which version of it, a read saw: a rewrite changes the time or the size.
    struct Stamp {
        std::uint64_t device = 0, inode = 0, size = 0;
        std::int64_t modifiedNs = 0;
        bool operator==(const Stamp&) const = default;
    };
    struct ReadResult {
        int error = 0;                     // 0, or the errno of the open or the read
        std::vector<std::uint8_t> bytes;   // from offset 0, at most the bytes asked for
        Stamp stamp;                       // of the file read
    };
    // Either side: opens the file for reading, reads up to `max` bytes from offset 0, closes.
    ReadResult Read(std::size_t max) const;

    // Client: deletes the file. True when it is gone (also when it was not there).
    bool Remove() const;

    enum class WriteBack {
        Written,
        NotOpened,    // the file could not be opened for writing (error says why); not created
        Superseded,   // the file no longer holds the request that was served: left as it is
        WriteFailed,  // a write, flush or close failed (error says why)
    };
    struct WriteBackResult {
        WriteBack result = WriteBack::NotOpened;
        int error = 0;
        Stamp stamp;   // Written, WriteFailed: the file as the writes left it
    };
    // Serving side: opens the existing file for writing, checks that it still starts with
    // `served` (the pending record as it was taken), and writes the answer record: for a good
    // reply state SIO_PENDING with the 210 reply bytes, a flush, then SIO_DONE at offset 0;
    // otherwise SIO_FAILED with the 210 bytes in one write. rx holds at least 210 bytes.
    // Between the first write and SIO_DONE the file reads as a pending request holding the
    // reply frame; only the serving side takes pending requests, and it is the writer.
    WriteBackResult WriteAnswer(std::span<const std::uint8_t> served, bool good, const std::uint8_t* rx) const;

private:
    std::filesystem::path path_;
};
