/*
 * Stores batches and hold-back notices in order of arrival, and the latest dropped total, behind
 * one mutex, so that one thread can report while a test polls. The getters return copies made
 * under the lock, so a test does not read a vector that is being appended to.
 */
#pragma once
// A MonitorSink that keeps what the monitor thread hands over, for tests to wait on.

#include "monitor/MonitorSink.h"

#include <cstdint>
#include <mutex>
#include <vector>

class RecordingSink : public MonitorSink {
public:
    void OnMonitorBatch(std::vector<std::uint8_t> bytes) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        batches_.push_back(std::move(bytes));
    }
    void OnRecordsHeldBack(bool heldBack) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        heldBack_.push_back(heldBack);
    }
    void OnRecordsDropped(std::uint64_t droppedSoFar) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Replaces the old value, since the argument is already a running total.
        dropped_ = droppedSoFar;
    }
    std::uint64_t Dropped() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return dropped_;
    }
    std::vector<std::vector<std::uint8_t>> Batches() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return batches_;
    }
    std::vector<bool> HeldBack() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return heldBack_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::vector<std::uint8_t>> batches_;
    std::vector<bool> heldBack_;
    std::uint64_t dropped_ = 0;
};
