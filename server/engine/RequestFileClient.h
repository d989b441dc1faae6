#pragma once
// RequestFileClient: the request-file road of a server in LINK_VIA_SERVER. It writes the framed
// request into ClientEvent.sio in the serving server's data folder (profile Comm/ServerName,
// read at every request), waits 500 ms, then looks at the file every 100 ms, opening it anew
// each time, for up to 60 looks. SIO_DONE: the reply is taken, the file deleted, and the reply
// counts when its checksums are good and it comes from the node asked; SIO_FAILED: the file is
// deleted and the exchange fails at once; no answer: the file is deleted after the 60th look.
//
// A file that cannot be created, or opened because access is denied, is reported through the
// host's ShowSystemError, which returns at once: the operator gets the message box from the
// shell while the link thread goes on. Other failures to open for reading are retried every
// 100 ms, at most 10 in all; then the exchange fails and the file stays.
//
// Icons: IDI_LINK_SENDING at the start, IDI_LINK_WAITING after the first wait, IDI_LINK_OK or
// IDI_LINK_ERROR at the end. Link thread only.

#include "platform/Profile.h"
#include "server/engine/ClientRoad.h"
#include "server/road/LinkSleeper.h"

#include <filesystem>
#include <memory>

class RequestFileClient final : public ClientRoad {
public:
    // profile: 537Server's (Comm/ServerName); sleeper: the road's waits.
    RequestFileClient(platform::Profile profile, std::shared_ptr<LinkSleeper> sleeper);

    int Transact(const std::uint8_t* frame, std::size_t count, std::uint8_t* rx, std::size_t rxSize) override;
    int TransactFor(ClientRoadHost& host, const std::uint8_t* frame, std::size_t count, std::uint8_t* rx,
                    std::size_t rxSize) override;

    // The request file as the profile names it now.
    std::filesystem::path FilePath() const;

    // True for the errors that mean the share refuses this user: reported, not retried.
    static bool AccessDenied(int error);

private:
    platform::Profile profile_;
    std::shared_ptr<LinkSleeper> sleeper_;
};
