#pragma once
// The one request helper of the controller tools. The form is chosen at each request from the
// ShareBlock's network form as it is then: in NET_FORM_318E the request is wrapped in CMD_RELAY
// to the outer DID (255 in the reader tools, the chosen network-controller channel in others),
// otherwise it goes direct. Replies are read by direct-form positions (0 LEN, 1 DID, 2 reply
// code, 3 first data byte); relayed, each sits one byte later. A position p is read only when
// the reply reaches it: p (+1 relayed) <= LEN - 2, LEN counting XOR and SUM. Nothing past a
// reply is ever read.

#include "platform/ByteOrder.h"
#include "protocol/ControllerRequest.h"
#include "server/engine/ShareBlock.h"
#include "server/dialogs/RequestLink.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <utility>

inline constexpr std::uint8_t READER_TOOL_OUTER_DID = 255;

class ToolReply {
public:
    ToolReply() = default;
    ToolReply(const std::array<std::uint8_t, REQUEST_BUFFER_SIZE>& buf, bool came, bool relayed)
        : buf_(buf), came_(came), relayed_(relayed) {}

    bool Came() const { return came_ && buf_[0] != 0; }
    bool Relayed() const { return relayed_; }
    // Reply code at direct position 2; 0 when absent.
    std::uint8_t Code() const { return Reaches(2) ? At(2) : 0; }
    // The reply came, carries `code`, and reaches direct position `last`.
    bool Good(std::uint8_t code, std::size_t last = 2) const { return Code() == code && Reaches(last); }
    // The reply holds direct position p.
    bool Reaches(std::size_t p) const;
    // The byte at direct position p; 0 unless Reaches(p).
    std::uint8_t At(std::size_t p) const { return Reaches(p) ? buf_[p + (relayed_ ? 1 : 0)] : 0; }
    // Big-endian 16 and 32 bits from direct position p on.
    // Bounded byte by byte: a byte the reply does not reach reads 0.
    std::uint16_t Be16(std::size_t p) const
    {
        const std::uint8_t b[2] = {At(p), At(p + 1)};
        return platform::GetBe16(b);
    }
    std::uint32_t Be32(std::size_t p) const
    {
        const std::uint8_t b[4] = {At(p), At(p + 1), At(p + 2), At(p + 3)};
        return platform::GetBe32(b);
    }

private:
    std::array<std::uint8_t, REQUEST_BUFFER_SIZE> buf_{};
    bool came_ = false;
    bool relayed_ = false;
};

// Where the requests of one dialog go: the link, the network form at the moment of each
// request, the outer DID of the relayed form.
class ToolRequester {
public:
    // The network form as it is now (the ShareBlock's networkForm).
    using FormSource = std::function<std::int32_t()>;
    ToolRequester(RequestLink& link, FormSource networkForm, std::uint8_t outerDid = READER_TOOL_OUTER_DID)
        : link_(link), networkForm_(std::move(networkForm)), outerDid_(outerDid) {}

    // Over the ShareBlock's networkForm, read anew at each request.
    static ToolRequester ForShare(RequestLink& link, const ShareBlock& share,
                                  std::uint8_t outerDid = READER_TOOL_OUTER_DID);

    // Sends [node][cmd][data] in the form the network form asks for now.
    ToolReply Send(std::uint8_t node, std::uint8_t cmd, std::span<const std::uint8_t> data = {}) const;
    // Always direct (network controllers themselves).
    ToolReply SendDirect(std::uint8_t node, std::uint8_t cmd, std::span<const std::uint8_t> data = {}) const;
    bool RelayedNow() const;
    // The request Send would make now, sent once if the work is cancelled before DropForCancel
    // (RequestLink::KeepForCancel); `key` names it.
    void KeepForCancel(int key, std::uint8_t node, std::uint8_t cmd, std::span<const std::uint8_t> data = {}) const;
    void DropForCancel(int key) const { link_.DropForCancel(key); }
    bool Cancelled() const { return link_.Cancelled(); }

private:
    // [n][DID][CTL][data] into `request`; its size with the length byte, 0 when it does not fit.
    std::size_t Build(bool relayed, std::uint8_t node, std::uint8_t cmd, std::span<const std::uint8_t> data,
                      std::array<std::uint8_t, REQUEST_BUFFER_SIZE>& request) const;
    ToolReply Transact(bool relayed, std::uint8_t node, std::uint8_t cmd, std::span<const std::uint8_t> data) const;
    RequestLink& link_;
    FormSource networkForm_;
    std::uint8_t outerDid_;
};
