#pragma once
// CRdbNol (dialog 1022, tab "讀取新值"): how the door controller is reached and which node
// number to read. In NET_FORM_318E the 318 channels come from the node table and the chosen
// one relays every request; the channel takes effect at the next good Read (the block keeps
// the channel its parameters came through). With the node table listing no channel, Read
// stays disabled: no relay channel is guessed.

#include "server/tools/door/DoorStrings.h"
#include "server/dialogs/ChannelTypeNames.h"
#include "server/tools/door/RdbPage.h"

#include <cstdint>
#include <vector>

namespace rdbnol {
inline constexpr std::uint8_t FALLBACK_CHANNEL = 63;
} // namespace rdbnol

class CRdbNol final : public RdbPage {
public:
    explicit CRdbNol(CRdbShell& sheet) : RdbPage(sheet) {}
    int DialogId() const override { return IDD_RDB_NOL; }
    int TabCaption() const override { return rdbnol::IDS_TAB; }
    void Load() override;
    void OnInitDialog() override;
    bool Store() override;

    void OnSelendokChannel();
    // Button 1182: the parameters of the typed node; on a good read of a door controller
    // the block, the pages and the write button.
    void OnRead();

    std::vector<std::uint8_t> channelList;
    std::uint8_t relayChannel = 255;
    std::uint8_t typedNodeId = 0;

private:
    void ReadApb();
    std::vector<std::uint8_t> channels_;   // the channel of each combo entry
};
