#pragma once
// The engine's own event store behind the link thread's EventSink: the store of the started
// engine's shared block and "McuMsgServer", with the folders of the profile.

#include "server/engine/EventSink.h"
#include "server/engine/EventStore.h"

class EventStoreSink final : public EventSink {
public:
    // The clock, the semaphore and the block outlive the sink (the engine drops the sink
    // before it releases them).
    EventStoreSink(EventStoreSettings settings, const platform::Clock& clock, platform::NamedSemaphore& msgServer,
                   ShareBlock& share, platform::SemaphoreWaiter waitMsgServer = {})
        : store_(std::move(settings), clock, msgServer, share, RealSleep, std::move(waitMsgServer))
    {
    }

    EventSinkResult StoreEvent(std::uint8_t node, std::span<const std::uint8_t> frame, int rePolls) override;
    bool StoreReaderEvent(std::uint8_t controller, std::uint8_t sub, std::span<const std::uint8_t> frame) override
    {
        return store_.StoreReaderEvent(controller, sub, frame);
    }
    bool WriteSystemRecord(std::uint8_t node, std::uint8_t code) override
    {
        return store_.WriteSystemRecord(node, code);
    }
    void DeleteAnswered(std::uint8_t node, bool acknowledged) override
    {
        store_.DeleteAnswered(UnacknowledgedDeletes::Node(node), acknowledged);
    }
    void ReaderDeleteAnswered(std::uint8_t controller, std::uint8_t sub, bool acknowledged) override
    {
        store_.DeleteAnswered(UnacknowledgedDeletes::Reader(controller, sub), acknowledged);
    }
    bool UpdateDutyFile(const MessageRecord& r) override { return store_.UpdateDutyFile(r); }
    void SetBackup(bool on, const std::string& folder) override
    {
        EventStoreSettings s = store_.Settings();
        s.backup = on;
        s.backupFolder = folder;
        store_.SetSettings(s);
    }

    EventStore& Store() { return store_; }

private:
    EventStore store_;
};
