#pragma once
// The nodes of one pelox-sim run, built from its options and attached to its line: door
// controllers and fingerprint readers on the line (forms 1, 2, 3), or network controllers with
// them behind (form 0); network readers on the line (forms 2, 3) or behind a 318 (form 0). Built on the main thread; its lookups may be called from any thread.

#include "sim/SimDoorController.h"
#include "sim/SimFpReader.h"
#include "sim/SimLine.h"
#include "sim/SimNetworkController.h"
#include "sim/SimNfrdrReader.h"
#include "sim/SimOptions.h"

#include <memory>
#include <vector>

class SimInstallation {
public:
    // Creates the nodes of `options` (already checked by ParseSimOptions) and attaches them.
    SimInstallation(SimLine& line, const SimOptions& options);

    SimLine& Line() { return line_; }
    // The door controller at `at`, or null when there is none.
    std::shared_ptr<SimDoorController> Door(const SimAddress& at) const;
    // The fingerprint reader at `at` (where it was created), or null.
    std::shared_ptr<SimFpReader> Reader(const SimAddress& at) const;
    // The network reader at `at` (where it was created), or null.
    std::shared_ptr<SimNfrdrReader> Nfrdr(const SimAddress& at) const;
    // True when a node with this number hangs on the line itself.
    bool OnLine(std::uint8_t node) const;

private:
    struct DoorEntry {
        SimAddress at;
        std::shared_ptr<SimDoorController> node;
    };
    SimLine& line_;
    std::vector<DoorEntry> doors_;
    struct ReaderEntry {
        SimAddress at;
        std::shared_ptr<SimFpReader> node;
    };
    std::vector<ReaderEntry> readers_;
    struct NfrdrEntry {
        SimAddress at;
        std::shared_ptr<SimNfrdrReader> node;
    };
    std::vector<NfrdrEntry> nfrdrs_;
    std::vector<std::shared_ptr<SimNode>> lineNodes_;
};
