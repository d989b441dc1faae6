#pragma once
// The dialog's MonitorSink: the monitor thread's batches and notices become queued calls on
// the window thread, each with its own copy of the bytes. Nothing of it waits for the window
// thread, so a stop that waits for the monitor thread cannot deadlock. Detach (window thread)
// ends the posting; after it returns nothing more reaches the receiver.

#include "monitor/MonitorSink.h"

#include <QByteArray>
#include <QObject>

#include <functional>
#include <mutex>

class CMonitorRelay : public MonitorSink {
public:
    // The calls run on `receiver`'s thread while the receiver lives.
    CMonitorRelay(QObject* receiver, std::function<void(const QByteArray&)> onBatch,
                  std::function<void(bool)> onHeldBack, std::function<void(std::uint64_t)> onDropped);
    void Detach();

    void OnMonitorBatch(std::vector<std::uint8_t> bytes) override;
    void OnRecordsHeldBack(bool heldBack) override;
    void OnRecordsDropped(std::uint64_t droppedSoFar) override;

private:
    std::mutex mutex_;   // Detach waits for a post in progress
    QObject* receiver_;
    std::function<void(const QByteArray&)> onBatch_;
    std::function<void(bool)> onHeldBack_;
    std::function<void(std::uint64_t)> onDropped_;
};
