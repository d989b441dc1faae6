#pragma once
// A RequestLink that hands each request to simulated nodes as the line would, without the
// line: the first node that answers gives the reply; a frame the node spoils counts as none.

#include "server/dialogs/RequestLink.h"
#include "sim/SimNode.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace toolstest {

class SimNodesLink final : public RequestLink {
public:
    void Attach(std::shared_ptr<SimNode> node) { nodes_.push_back(std::move(node)); }
    int Transact(std::size_t len, std::span<std::uint8_t, REQUEST_BUFFER_SIZE> request,
                 std::span<std::uint8_t, REQUEST_BUFFER_SIZE> reply) override
    {
        reply[0] = 0;
        const std::uint8_t* body = request.data() + 1;
        for (const auto& node : nodes_) {
            if (body[0] != 255 && node->Number() != body[0]) continue;
            auto r = node->Answer(body, len);
            if (node->TakeFrameFault() != SimFaultKind::None) r.clear();
            if (r.empty() || r.size() + 1 > reply.size()) continue;
            reply[0] = static_cast<std::uint8_t>(r.size() + 2);
            std::copy(r.begin(), r.end(), reply.begin() + 1);
            return 1;
        }
        return 0;
    }

private:
    std::vector<std::shared_ptr<SimNode>> nodes_;
};

} // namespace toolstest
