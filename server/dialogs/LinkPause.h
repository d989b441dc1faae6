#pragma once
// The link thread's acknowledged pause held for a scope: asked for at construction, released
// at destruction on every path (pauses are counted, so every ask gets its release). With a
// host, the wait for the acknowledgement runs through its modal wait: the windows keep
// painting while the link thread finishes its pass, and take no input meanwhile.

#include "server/dialogs/ToolStrings.h"
#include "server/app/AppEngine.h"
#include "server/dialogs/DialogHost.h"

#include <chrono>

class LinkPause {
public:
    LinkPause(AppEngine& engine, std::chrono::milliseconds bound, DialogHost* host = nullptr);
    ~LinkPause() { engine_.ResumeLinkThread(); }
    LinkPause(const LinkPause&) = delete;
    LinkPause& operator=(const LinkPause&) = delete;
    // The link thread acknowledged within the bound (or none runs).
    bool Quiet() const { return quiet_; }

private:
    AppEngine& engine_;
    bool quiet_;
};
