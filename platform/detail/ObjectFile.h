#pragma once
// The file behind a named object in the runtime folder, and the OFD locks on its bytes that
// carry the object's state. OFD locks belong to the open file description: they conflict
// between two opens in one process as between processes, and they go when the last
// descriptor of that open is closed, a killed process's included.

#include "platform/detail/UniqueFd.h"

#include <filesystem>
#include <string_view>
#include <sys/types.h>

namespace platform::detail {

// The bytes of an object's file that are locked (the file itself stays empty).
constexpr off_t kPresenceByte = 0;   // every handle: a shared lock while it lives
constexpr off_t kTakenByte = 1;      // semaphore: a write lock while a handle holds it
constexpr off_t kCreatorByte = 2;    // event: a write lock held by the waiting side

// RuntimeDir()/<name><suffix>; empty when the name is not valid or there is no runtime folder.
std::filesystem::path ObjectPath(std::string_view name, std::string_view suffix = {});

// Opens the object's file (creating it 0600 when `create`) and takes the presence lock.
// Not valid when the name is invalid, the file is missing (and not to be created), or is not
// a regular file.
UniqueFd OpenObjectFile(std::string_view name, bool create);

// True when another open file description holds a lock on `byte` that a write lock would
// conflict with.
bool OthersHoldLock(int fd, off_t byte);

// Sets (F_RDLCK, F_WRLCK) or removes (F_UNLCK) this open's lock on one byte without waiting;
// true when done.
bool SetByteLock(int fd, off_t byte, short type);

} // namespace platform::detail
