#pragma once
// A simulated controller node: answers the request bodies addressed to it.

#include "sim/SimFault.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

class SimNode {
public:
    explicit SimNode(std::uint8_t number) : number_(number) {}
    virtual ~SimNode() = default;
    SimNode(const SimNode&) = delete;
    SimNode& operator=(const SimNode&) = delete;

    // The node number it answers to; may change while the line runs (any thread).
    std::uint8_t Number() const { return number_.load(); }
    void SetNumber(std::uint8_t n) { number_.store(n); }

    // Answers one request body (DID, CTL, data); returns the reply body (DID, reply code,
    // data), or an empty vector for no answer. Called on the line's thread.
    virtual std::vector<std::uint8_t> Answer(const std::uint8_t* body, std::size_t n) = 0;
    // A frame fault the node itself puts on its last answer (a fault of one command); taken
    // once, on the line's thread, right after Answer.
    virtual SimFaultKind TakeFrameFault() { return SimFaultKind::None; }

private:
    std::atomic<std::uint8_t> number_;
};
