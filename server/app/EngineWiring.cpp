#include "server/app/EngineWiring.h"

#include "server/app/SioAppEngine.h"

struct EngineWiring::Impl {
    std::unique_ptr<SioAppEngine> engine;
};

EngineWiring::EngineWiring(CMcuSio& sio, std::shared_ptr<ShellNotifier> notifier) : impl_(std::make_unique<Impl>())
{
    // The engine makes its own roads, GSM channels, modem line and error workbook; the shell
    // gives it where its message boxes go.
    CMcuSio::Parts parts;
    parts.notifier = notifier;
    parts.systemErrors = notifier;
    sio.SetParts(std::move(parts));
    impl_->engine = std::make_unique<SioAppEngine>(sio);
}

EngineWiring::~EngineWiring() = default;

AppEngine& EngineWiring::Engine()
{
    return *impl_->engine;
}
