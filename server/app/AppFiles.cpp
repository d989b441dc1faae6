/*
 * Converts backslashes before testing for a leading slash, so "\data\a.dat" becomes "/data/a.dat"
 * and bypasses the folder.
 */
#include "server/app/AppFiles.h"

#include "platform/PathJoin.h"

#include <string>

namespace fs = std::filesystem;

fs::path ResolveInFolder(std::string_view folder, std::string_view name)
{
    std::string n(name);
    for (char& c : n)
        if (c == '\\') c = '/';
    if (!n.empty() && n.front() == '/') return fs::path(n);
    return platform::JoinPath(folder, n);
}
