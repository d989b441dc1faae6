#pragma once
// The paths that fsync was called on in this test program, in order (SyncedPaths.cpp).

#include <filesystem>
#include <vector>

namespace recordstest {

std::vector<std::filesystem::path> SyncedPaths();
void ClearSyncedPaths();

} // namespace recordstest
