/*
 * Turns the parsed options into simulated nodes and wires them together. Controllers and readers
 * on the line come first, then the nodes behind network controllers, and last the line gets its
 * own nodes. Doors and readers are also kept with the address they were created at, which the
 * lookups search. Those lists do not change after construction.
 */
#include "sim/SimInstallation.h"

#include "sim/SimRcuModule.h"

#include <algorithm>

SimInstallation::SimInstallation(SimLine& line, const SimOptions& options) : line_(line)
{
    // Filled only for form 0, so for the other forms the searches below find no controller to
    // attach to.
    std::vector<std::shared_ptr<SimNetworkController>> nets;
    for (const auto& n : options.nodes) {
        if (options.form == 0) {
            auto net = std::make_shared<SimNetworkController>(n.number);
            nets.push_back(net);
            lineNodes_.push_back(net);
        } else if (SimIsFpReaderType(n.type)) {
            auto reader = std::make_shared<SimFpReader>(n.number, n.firmware, n.type);
            // A sub number of -1 marks a node that hangs on the line itself.
            readers_.push_back({SimAddress{n.number, -1}, reader});
            lineNodes_.push_back(reader);
        } else {
            auto door = std::make_shared<SimDoorController>(n.number, n.type);
            doors_.push_back({SimAddress{n.number, -1}, door});
            lineNodes_.push_back(door);
        }
    }
    for (const auto& s : options.subs) {
        auto net = std::find_if(nets.begin(), nets.end(), [&](const auto& c) { return c->Number() == s.net; });
        // An entry whose network controller does not exist is skipped, and no node is made for it.
        if (net == nets.end()) continue;
        if (SimIsFpReaderType(s.type)) {
            auto reader = std::make_shared<SimFpReader>(s.number, s.firmware, s.type);
            (*net)->AttachSubNode(reader);
            readers_.push_back({SimAddress{s.net, s.number}, reader});
            continue;
        }
        auto door = std::make_shared<SimDoorController>(s.number, s.type);
        (*net)->AttachSubNode(door);
        doors_.push_back({SimAddress{s.net, s.number}, door});
    }
    for (const auto& r : options.rcus) {
        auto net = std::find_if(nets.begin(), nets.end(), [&](const auto& c) { return c->Number() == r.net; });
        if (net == nets.end()) continue;
        // Eight points, scan 10 ms, average of 4; an IO8 with inputs on channels 0..3.
        const auto type = static_cast<std::uint8_t>(r.type);
        (*net)->AttachSubNode(std::make_shared<SimRcuModule>(
            r.number, std::array<std::uint8_t, SIM_RCU_PARAMETERS>{r.number, type, 0, 0x0F, 0, 0x05, 8, 10, 4}));
    }
    // This must follow the loops that fill doors_, since Door searches that list. Units for an
    // address without a door controller are dropped.
    for (const auto& u : options.hl)
        if (auto door = Door(u.at)) door->HlUnits().Set(u.unit, static_cast<std::uint8_t>(u.state));
    for (const auto& at : options.nfrdrs) {
        // The reader answers to its sub number when it sits behind a controller, else to its node
        // number.
        auto reader = std::make_shared<SimNfrdrReader>(static_cast<std::uint8_t>(at.sub >= 0 ? at.sub : at.node));
        nfrdrs_.push_back({at, reader});
        if (at.sub < 0) {
            lineNodes_.push_back(reader);
            continue;
        }
        auto net = std::find_if(nets.begin(), nets.end(), [&](const auto& c) { return c->Number() == at.node; });
        if (net != nets.end()) (*net)->AttachSubNode(reader);
    }
    // Attaching comes last, so the line never sees a network controller whose sub-nodes are still
    // being added.
    for (const auto& node : lineNodes_) line_.Attach(node);
}

std::shared_ptr<SimDoorController> SimInstallation::Door(const SimAddress& at) const
{
    for (const auto& d : doors_)
        if (d.at == at) return d.node;
    return nullptr;
}

std::shared_ptr<SimFpReader> SimInstallation::Reader(const SimAddress& at) const
{
    for (const auto& r : readers_)
        if (r.at == at) return r.node;
    return nullptr;
}

std::shared_ptr<SimNfrdrReader> SimInstallation::Nfrdr(const SimAddress& at) const
{
    for (const auto& r : nfrdrs_)
        if (r.at == at) return r.node;
    return nullptr;
}

bool SimInstallation::OnLine(std::uint8_t node) const
{
    // This compares the current number, so a reader that has been renumbered is found under its
    // new one, while Reader still finds it by its first address.
    return std::any_of(lineNodes_.begin(), lineNodes_.end(), [&](const auto& n) { return n->Number() == node; });
}
