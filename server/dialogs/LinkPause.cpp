#include "server/dialogs/LinkPause.h"

LinkPause::LinkPause(AppEngine& engine, std::chrono::milliseconds bound, DialogHost* host) : engine_(engine), quiet_(false)
{
    const auto wait = [&engine, bound] { return engine.PauseLinkThread(bound); };
    quiet_ = host ? host->WaitModal(wait) : wait();
}
