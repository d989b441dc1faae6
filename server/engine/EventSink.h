#pragma once
// Where the link thread hands the events it reads from the controllers, and its system
// records. The engine's event store (message files, attendance files, the EventRing, under
// "McuMsgServer") implements it; until it is wired the engine uses NoEventSink. Link thread
// only; every call returns within the store's own bounded waits.

#include <cstdint>
#include <span>
#include <string>

struct MessageRecord;

// What became of a polled event.
enum class EventSinkResult {
    Stored,      // in the message file of its date: delete it from the controller
    RePoll,      // its date is invalid and re-polls are left: poll the node again
    ErrorLogged, // its date stayed invalid and its ErrorMessage.txt line is written: delete it
    Kept,        // not stored this time: do not delete it, a later poll brings it again
};

// True when the controller's copy of the event may be deleted.
inline bool MayDeleteEvent(EventSinkResult r)
{
    return r == EventSinkResult::Stored || r == EventSinkResult::ErrorLogged;
}

class EventSink {
public:
    virtual ~EventSink() = default;

    // The event road for a poll reply of `node` that is an event. `frame` is the reply frame
    // from its LEN byte on (receive-buffer position 1; LEN + 1 bytes: LEN, DID, reply code,
    // data, XOR, SUM). rePolls: extra polls already made for this event (0..3); the link
    // thread re-polls only while it is below 3, so RePoll at 3 counts as Kept.
    virtual EventSinkResult StoreEvent(std::uint8_t node, std::span<const std::uint8_t> frame, int rePolls) = 0;

    // The reader event road (network form 0): an event of reader `sub` behind network
    // controller `controller`, `frame` as above. True when stored: it may be deleted.
    virtual bool StoreReaderEvent(std::uint8_t controller, std::uint8_t sub, std::span<const std::uint8_t> frame) = 0;

    // A system record of `node` (EV_NODE_LOST 22, EV_NODE_BACK 23) in the message file of the
    // PC date. True when written.
    virtual bool WriteSystemRecord(std::uint8_t node, std::uint8_t code) = 0;

    // Whether the node (or the reader behind a network controller) acknowledged the "DEL" of
    // its event just stored. An event whose delete went unanswered comes again: the store
    // then deletes it without storing it twice.
    virtual void DeleteAnswered(std::uint8_t /*node*/, bool /*acknowledged*/) {}
    virtual void ReaderDeleteAnswered(std::uint8_t /*controller*/, std::uint8_t /*sub*/, bool /*acknowledged*/) {}
    // A record from elsewhere (the message import) applied to the attendance file of its
    // date. User-interface thread, while the link thread is paused. True when applied; a
    // sink without attendance files applies nothing.
    virtual bool UpdateDutyFile(const MessageRecord&) { return false; }
    // The backup copy's switch and folder (the attendance settings' OK and folder button):
    // the next record uses them. Any thread; a sink without message files ignores it.
    virtual void SetBackup(bool /*on*/, const std::string& /*folder*/) {}
};

// No store yet: nothing is stored, so nothing is deleted from the controllers.
class NoEventSink final : public EventSink {
public:
    EventSinkResult StoreEvent(std::uint8_t, std::span<const std::uint8_t>, int) override
    {
        return EventSinkResult::Kept;
    }
    bool StoreReaderEvent(std::uint8_t, std::uint8_t, std::span<const std::uint8_t>) override { return false; }
    bool WriteSystemRecord(std::uint8_t, std::uint8_t) override { return false; }
};
