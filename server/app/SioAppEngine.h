#pragma once
// AppEngine over the program's CMcuSio.

#include "server/app/AppEngine.h"
#include "server/dialup/MyTapi.h"
#include "server/engine/CMcuSio.h"

#include <mutex>
#include <thread>
#include <vector>

class SioAppEngine final : public AppEngine {
public:
    explicit SioAppEngine(CMcuSio& sio) : sio_(sio) {}
    ~SioAppEngine() override { JoinAfterClose(); }
    int OpenLink() override { return sio_.OpenLink(); }
    int Start() override { return sio_.Start(); }
    int RunLinkThread() override { return sio_.RunLinkThread(); }
    // The stop ends a request the after-close steps wait on at once; their threads are joined.
    int Stop() override
    {
        const int result = sio_.Stop();
        JoinAfterClose();
        return result;
    }
    int CloseLink() override { return sio_.CloseLink(); }
    ShareBlock* Share() override { return sio_.Share(); }
    LinkClockState& ClockState() override { return sio_.ClockState(); }
    std::int32_t LinkMode() const override { return sio_.LinkMode(); }
    std::int32_t NetworkFormCopy() const override { return sio_.NetworkFormCopy(); }
    // Without the engine's own modem line no call is ever made.
    std::string ModemStateText() const override { return sio_.Tapi() ? sio_.Tapi()->StateText() : std::string("Close"); }
    bool ModemConnected() const override { return sio_.Modem().Connected(); }
    int HangUp() override { return sio_.Modem().HangUp(); }
    DialupCall* Dialup() override { return sio_.Tapi(); }
    void SetMailboxesOnly(bool on) override { sio_.SetMailboxesOnly(on); }
    int Transact(std::size_t len, std::span<std::uint8_t, REQUEST_BUFFER_SIZE> request,
                 std::span<std::uint8_t, REQUEST_BUFFER_SIZE> reply) override
    {
        return sio_.Transact(len, request, reply);
    }
    int TransactUntilStopped(std::size_t len, std::span<std::uint8_t, REQUEST_BUFFER_SIZE> request,
                             std::span<std::uint8_t, REQUEST_BUFFER_SIZE> reply, std::stop_token stop) override
    {
        return sio_.Transact(len, request, reply, std::move(stop));
    }
    void SendAfterClose(std::vector<KeptRequest> steps) override
    {
        std::lock_guard lock(afterCloseMutex_);
        afterClose_.emplace_back([this, steps = std::move(steps)]() mutable {
            for (KeptRequest& k : steps) {
                std::array<std::uint8_t, REQUEST_BUFFER_SIZE> reply{};
                sio_.Transact(k.len, k.request, reply);
            }
        });
    }
    platform::NamedSemaphore* MessageSemaphore() const override { return sio_.MessageSemaphore(); }
    void SetMainFrame(LinkIndicator* icons, PopupSink* popups) override
    {
        sio_.SetMainFrame(icons, popups);
    }
    bool PauseLinkThread(std::chrono::milliseconds timeout) override { return sio_.PauseLinkThread(timeout); }
    void ResumeLinkThread() override { sio_.ResumeLinkThread(); }
    void SetNetworkFormCopy(std::int32_t form) override { sio_.SetNetworkFormCopy(form); }
    void SetPlanChanged() override { sio_.SetPlanChanged(); }
    bool PollOn() const override { return sio_.PollOn(); }
    void SetPollOn(bool on) override { sio_.SetPollOn(on); }
    std::int32_t PollInterval() const override { return sio_.PollInterval(); }
    void SetPollInterval(std::int32_t ms) override { sio_.SetPollInterval(ms); }
    std::string ModemName() const override { return sio_.ModemName(); }
    void SetEventBackup(bool on, const std::string& folder) override { sio_.SetEventBackup(on, folder); }
    bool UpdateDutyFile(const MessageRecord& record) override { return sio_.UpdateDutyFile(record); }

private:
    void JoinAfterClose()
    {
        std::vector<std::thread> threads;
        {
            std::lock_guard lock(afterCloseMutex_);
            threads.swap(afterClose_);
        }
        for (std::thread& t : threads) t.join();
    }

    CMcuSio& sio_;
    std::mutex afterCloseMutex_;
    std::vector<std::thread> afterClose_;
};
