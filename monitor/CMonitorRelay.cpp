#include "monitor/CMonitorRelay.h"

#include <QMetaObject>

CMonitorRelay::CMonitorRelay(QObject* receiver, std::function<void(const QByteArray&)> onBatch,
                             std::function<void(bool)> onHeldBack)
    : receiver_(receiver), onBatch_(std::move(onBatch)), onHeldBack_(std::move(onHeldBack))
{
}

void CMonitorRelay::Detach()
{
    std::lock_guard<std::mutex> lock(mutex_);
    receiver_ = nullptr;
}

void CMonitorRelay::OnMonitorBatch(std::vector<std::uint8_t> bytes)
{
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
