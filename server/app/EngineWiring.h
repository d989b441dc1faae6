#pragma once
// The program's engine parts: the TCP/IP road over the sockets kit, the error log workbook,
// the GSM channels, the telephone modem and the modem list, with the shell's notifier, handed
// to theSio before its link is first opened; and the shell's view of the engine. Built on the
// user-interface thread before the start-up; lives until after the shut-down.

#include "server/app/AppEngine.h"
#include "server/app/ShellMessages.h"

#include <memory>

class EngineWiring {
public:
    EngineWiring(CMcuSio& sio, std::shared_ptr<ShellNotifier> notifier);
    ~EngineWiring();
    EngineWiring(const EngineWiring&) = delete;
    EngineWiring& operator=(const EngineWiring&) = delete;

    AppEngine& Engine();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
