/*
 * Builds the whole text in memory, 256 + 9 + 256 characters with any nonzero flag written as "1",
 * and then replaces the file in one step.
 */
#include "server/settings/PollingNodeFile.h"

#include "platform/AtomicFile.h"

std::string PollingNodeText(const NodeInts& pollNode, const NodeInts& nodeType)
{
    std::string out;
    out.reserve(POLLING_NODE_SIZE);
    for (std::int32_t flag : pollNode) out += flag != 0 ? '1' : '0';
    out += "\r\nType:\r\n";
    for (std::int32_t t : nodeType) {
        if (t < 0 || t > 17) t = 0;
        // 55 is 'A' - 10, so 10 gives 65 = 'A' and 17 gives 72 = 'H'.
        out += t <= 9 ? static_cast<char>('0' + t) : static_cast<char>(t + 55);
    }
    return out;
}

bool WritePollingNodeFile(const std::filesystem::path& dataFolder, const NodeInts& pollNode,
                          const NodeInts& nodeType)
{
    return platform::ReplaceFileAtomically(dataFolder / POLLING_NODE_FILE, PollingNodeText(pollNode, nodeType),
                                           POLLING_NODE_MODE);
}
