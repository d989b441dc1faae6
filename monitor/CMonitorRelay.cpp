/*
 * Each notice takes the mutex, checks the receiver and queues a lambda that holds its own copy of
 * the callback and the value, so the callback later runs without the lock and without touching
 * this object. Detach clears the receiver under the same mutex, which turns later notices into
 * no-ops.
 */
#include "monitor/CMonitorRelay.h"

#include <QMetaObject>

CMonitorRelay::CMonitorRelay(QObject* receiver, std::function<void(const QByteArray&)> onBatch,
                             std::function<void(bool)> onHeldBack, std::function<void(std::uint64_t)> onDropped)
    : receiver_(receiver), onBatch_(std::move(onBatch)), onHeldBack_(std::move(onHeldBack)),
      onDropped_(std::move(onDropped))
{
}

void CMonitorRelay::Detach()
{
    std::lock_guard<std::mutex> lock(mutex_);
    receiver_ = nullptr;
}

void CMonitorRelay::OnMonitorBatch(std::vector<std::uint8_t> bytes)
{
    // Copied before the lock is taken, so Detach does not wait while a large batch is copied.
    QByteArray copy(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    std::lock_guard<std::mutex> lock(mutex_);
    if (!receiver_) return;
    QMetaObject::invokeMethod(receiver_, [f = onBatch_, copy] { f(copy); }, Qt::QueuedConnection);
}

void CMonitorRelay::OnRecordsHeldBack(bool heldBack)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!receiver_) return;
    QMetaObject::invokeMethod(receiver_, [f = onHeldBack_, heldBack] { f(heldBack); }, Qt::QueuedConnection);
}

void CMonitorRelay::OnRecordsDropped(std::uint64_t droppedSoFar)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!receiver_) return;
    QMetaObject::invokeMethod(receiver_, [f = onDropped_, droppedSoFar] { f(droppedSoFar); }, Qt::QueuedConnection);
}
