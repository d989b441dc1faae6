#include "server/dialogs/PostNodesChanged.h"

#include "platform/WindowDirectory.h"

bool PostNodesChanged(std::uint32_t wParam)
{
    return platform::PostToWindowTitleBegins(FRONT_END_TITLE_PREFIX, {UM_NODES_CHANGED, wParam, 0});
}
