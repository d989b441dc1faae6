#include "server/dialogs/AppendUpdateNodeLine.h"

#include "platform/PathJoin.h"
#include "records/AppendFile.h"

#include <cstdio>

std::string UpdateNodeLine(std::uint8_t oldNode, std::uint8_t newNode)
{
    char line[32];
    std::snprintf(line, sizeof line, "CTL:%03d to %03d\r\n", oldNode, newNode);
    return line;
}

std::filesystem::path UpdateNodePath(std::string_view dataFolder)
{
    return platform::JoinPath(dataFolder, UPDATE_NODE_FILE);
}

bool AppendUpdateNodeLine(std::string_view dataFolder, std::uint8_t oldNode, std::uint8_t newNode,
                          const RetrySleep& sleep)
{
    return AppendToFile(UpdateNodePath(dataFolder), UpdateNodeLine(oldNode, newNode), 1, UPDATE_NODE_OPEN,
                        false, sleep);
}
