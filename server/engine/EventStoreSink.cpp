/*
 * Translates the store's outcome into the result by which the link thread deletes, polls again or
 * keeps an event.
 */
#include "server/engine/EventStoreSink.h"

EventSinkResult EventStoreSink::StoreEvent(std::uint8_t node, std::span<const std::uint8_t> frame, int rePolls)
{
    switch (store_.StoreEvent(node, frame, rePolls)) {
    case EventOutcome::Stored: return EventSinkResult::Stored;
    case EventOutcome::RePoll: return EventSinkResult::RePoll;
    case EventOutcome::ErrorLogged: return EventSinkResult::ErrorLogged;
    // Falls to the final return, so a value without a case also counts as not stored.
    case EventOutcome::Kept: break;
    }
    return EventSinkResult::Kept;
}
