#pragma once
// Hands theSio the shell's notifier before its link is first opened (the engine makes its own
// roads, GSM channels, modem line and error workbook), and gives the shell its view of the
// engine. Built on the user-interface thread before the start-up; lives until after the
// shut-down.

#include "server/app/AppEngine.h"
#include "server/app/ShellMessages.h"

#include <memory>

class CMcuSio;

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
