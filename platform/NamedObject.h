#pragma once
// Named kernel objects shared between the programs of one user: semaphores, auto-reset
// events and file mappings, all kept in RuntimeDir().
//
// An object exists while a live process holds a handle to it: each handle keeps a shared
// OFD lock on the object's file, so a process that died (SIGKILL included) leaves no stale
// object behind. Files are created 0600 in the 0700 runtime folder: <name> for every kind
// (its locked bytes carry the object's state; the file itself stays when the last handle
// goes and means nothing then), <name>.sock for an event, <name>.map for a file mapping.

#include <string>
#include <string_view>

namespace platform {

// True while some handle (of any live process, this one included) to the object exists.
bool NamedObjectExists(std::string_view name);

// Names are used as file names: letters, digits, '_', '-', '.' only, 1..64 characters,
// not starting with '.'. Anything else is refused by every Create and Open.
bool IsValidObjectName(std::string_view name);

} // namespace platform
