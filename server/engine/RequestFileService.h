#pragma once
// The serving side of the request file (ClientEvent.sio) through which a client server hands
// its requests to this one. The link thread offers it every pass before the mailboxes, in
// every link mode but LINK_VIA_SERVER. The engine's own is RequestFileServer; the stand-in
// below never finds a request. Link thread only.

class CMcuSio;

class RequestFileService {
public:
    virtual ~RequestFileService() = default;
    // Looks for a waiting request, sends it with sio.SendFrame and writes the answer back.
    // True when a request was answered (the pass then ends). Bounded by the roads' time-outs.
    virtual bool Serve(CMcuSio& sio) = 0;
};

class NoRequestFileService final : public RequestFileService {
public:
    bool Serve(CMcuSio&) override { return false; }
};
