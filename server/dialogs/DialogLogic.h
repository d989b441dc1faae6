#pragma once
// DialogLogic: the widget-free half of a configuration dialog. It holds the dialog's control
// states by control id, has the dialog's handlers, and reaches out only through its link and
// its host. The thin QDialog (ToolDialog) routes both through its RequestRunner while the
// dialog is open, so the handlers run unchanged on the worker; tests call the handlers
// directly over a ScriptedLink and a RecordingDialogHost.

#include "server/dialogs/DialogControls.h"
#include "server/dialogs/DialogHost.h"
#include "server/dialogs/RequestLink.h"

class DialogLogic {
public:
    DialogLogic(RequestLink& link, DialogHost& host) : link_(&link), host_(&host) {}
    virtual ~DialogLogic() = default;
    DialogLogic(const DialogLogic&) = delete;
    DialogLogic& operator=(const DialogLogic&) = delete;

    // The dialog's resource id: its caption and texts are "dialog.<id>.<control>".
    virtual int DialogId() const = 0;
    DialogControls& Controls() { return controls_; }
    const DialogControls& Controls() const { return controls_; }

    RequestLink& Link() const { return *link_; }
    DialogHost& Host() const { return *host_; }
    // Requests and host calls go through `link` and `host` from now on (the QDialog's runner).
    void Route(RequestLink& link, DialogHost& host)
    {
        link_ = &link;
        host_ = &host;
    }

protected:
    DialogControls controls_;

private:
    RequestLink* link_;
    DialogHost* host_;
};
