#pragma once
// Where the system keeps its files on Linux.

#include <filesystem>

namespace platform {

// $XDG_CONFIG_HOME/PELOX (else $HOME/.config/PELOX); created on demand. Empty when no
// home folder is known.
std::filesystem::path ConfigDir();
// ConfigDir()/devices: the symlinks COM1, COM2 ... that name serial devices.
std::filesystem::path DevicesDir();
// $XDG_RUNTIME_DIR/PELOX (else /tmp/PELOX-<uid>), mode 0700, created on demand:
// the named semaphores, events, mappings and the window directory live here. A folder that
// is not ours (another owner, a symlink) is not used; empty when neither place will do, and
// every named object then fails to open.
std::filesystem::path RuntimeDir();

} // namespace platform
