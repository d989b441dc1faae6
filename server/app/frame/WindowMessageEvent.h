#pragma once
// A window message (message, wParam, lParam) delivered to a Qt object as a posted event: the
// stand-in for posting window messages inside the program. Posting (QCoreApplication::
// postEvent) is safe from any thread; the handler runs on the receiver's thread.

#include <QEvent>

#include <cstdint>

class WindowMessageEvent final : public QEvent {
public:
    static QEvent::Type EventType()
    {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }
    WindowMessageEvent(std::uint32_t message, std::uint32_t wParam, std::int32_t lParam)
        : QEvent(EventType()), message(message), wParam(wParam), lParam(lParam)
    {
    }
    const std::uint32_t message;
    const std::uint32_t wParam;
    const std::int32_t lParam;
};
