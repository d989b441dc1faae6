#pragma once
// A named file mapping ("VelmorShareMem"): a backing file mapped MAP_SHARED, found by other
// programs through a name record in the runtime folder that holds the file's path.

#include "platform/detail/UniqueFd.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

class FileMapping {
public:
    // Opens or creates the backing file, records its size before (previousSize, -1 when it
    // was created), sets its length to `size` (posix_fallocate or truncate) and maps it
    // read-write; registers `name`. Null on failure.
    static std::unique_ptr<FileMapping> Create(std::string_view name, const std::filesystem::path& file,
                                               std::size_t size, long long* previousSize = nullptr);
    // The same without registering `name`: no other program can open the mapping (nor is the
    // name record of a live mapping of that name touched) until Publish. Null on failure.
    static std::unique_ptr<FileMapping> CreateUnpublished(std::string_view name, const std::filesystem::path& file,
                                                          std::size_t size, long long* previousSize = nullptr);
    // Registers the name of a mapping made by CreateUnpublished: its presence and the name
    // record that points Open at this file. True when done (also when already published).
    bool Publish();
    // Maps the file registered under `name`; null when none is registered by a live creator
    // or the file is shorter than `size`.
    static std::unique_ptr<FileMapping> Open(std::string_view name, std::size_t size);
    ~FileMapping();
    FileMapping(const FileMapping&) = delete;   // the mapping is unmapped once
    FileMapping& operator=(const FileMapping&) = delete;

    std::uint8_t* Data() const { return data_; }
    std::size_t Size() const { return size_; }
    // Writes the mapped pages back to the file (msync).
    bool Flush();

private:
    FileMapping() = default;
    std::string name_;
    std::string absolutePath_;   // of the backing file, for the name record
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    detail::UniqueFd fileFd_;
    detail::UniqueFd lockFd_;
};

} // namespace platform
