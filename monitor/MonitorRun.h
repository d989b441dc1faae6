#pragma once
// The state one monitor thread shares with the window thread, held by both through a
// shared_ptr, so that a thread that outlives its stop still finds everything it uses.

#include "monitor/KestrinApi.h"
#include "monitor/MonitorSink.h"
#include "monitor/QrvAssembler.h"
#include "monitor/QrvGateway.h"
#include "platform/Clock.h"
#include "platform/NamedSemaphore.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

struct MonitorRun {
    KestrinApi api;              // a copy: the table stays valid for the thread
    PeloxPort* port = nullptr;
    bool qrvMode = false;        // fixed before the thread starts
    std::shared_ptr<MonitorSink> sink;
    std::shared_ptr<const platform::Clock> clock;
    std::unique_ptr<platform::NamedSemaphore> semaphore;   // QRV mode: "McuMsgServer"
    std::unique_ptr<QrvGateway> gateway;                   // QRV mode
    QrvAssembler assembler;                                // the thread's alone

    std::atomic<bool> running{false};   // set by the thread while it runs

    // The hand-shake: the stop request (window thread), started and finished (thread).
    std::mutex mutex;
    std::condition_variable changed;
    bool stopRequest = false;
    bool started = false;
    bool finished = false;
};
