#include "server/tools/door/CRdbNol.h"

#include "protocol/CommandCodes.h"
#include "protocol/NetworkForm.h"
#include "server/app/ChannelList.h"
#include "server/tools/door/CRdbShell.h"
#include "server/dialogs/EditRanges.h"

#include <array>

using namespace rdbnol;

namespace {
constexpr std::size_t DATA = 3;   // the first reply data byte, direct form
constexpr EditRange NODE_RANGE[] = {{IDC_NODE, 1, 255}};
} // namespace

void CRdbNol::Load()
{
    if (typedNodeId != 0) controls_.SetNumber(IDC_NODE, typedNodeId);
}

bool CRdbNol::Store()
{
    if (!EditsInRange(controls_, Host(), NODE_RANGE)) return false;
    typedNodeId = static_cast<std::uint8_t>(*controls_.Number(IDC_NODE));
    return true;
}

void CRdbNol::OnInitDialog()
{
    controls_.SetNumber(IDC_NODE, 1);
    if (sheet_.NetworkForm() != NET_FORM_318E) {
        controls_.Disable(IDC_CHANNEL_LABEL);
        controls_.Disable(IDC_CHANNEL);
        controls_.SetValue(IDC_CHANNEL, -1);
        return;
    }
    controls_.Enable(IDC_CHANNEL_LABEL);
    controls_.Enable(IDC_CHANNEL);
    auto list = ReadChannelList([this](std::size_t len, std::span<std::uint8_t, REQUEST_BUFFER_SIZE> request,
                                       std::span<std::uint8_t, REQUEST_BUFFER_SIZE> reply) {
        request[0] = static_cast<std::uint8_t>(len);   // the reader leaves the length byte to the path
        return Link().Transact(len, request, reply);
    });
    if (!list) {
        controls_.SetItems(IDC_CHANNEL, {"63:xxx"});
        controls_.SetValue(IDC_CHANNEL, 0);
        channels_ = {FALLBACK_CHANNEL};
        relayChannel = FALLBACK_CHANNEL;
        Host().ShowMessage(IDS_COMM_ERROR);
        return;
    }
    channelList = std::move(*list);
    Mcu318Choices choices = Mcu318ChoicesFrom(channelList);
    controls_.SetItems(IDC_CHANNEL, choices.entries);
    channels_ = std::move(choices.channels);
    if (channels_.empty()) {
        controls_.SetValue(IDC_CHANNEL, -1);
        controls_.Disable(IDC_READ);
        return;
    }
    controls_.SetValue(IDC_CHANNEL, static_cast<int>(channels_.size()) - 1);
    relayChannel = channels_.back();
}

void CRdbNol::OnSelendokChannel()
{
    const int entry = controls_.Value(IDC_CHANNEL);
    if (entry >= 0 && entry < static_cast<int>(channels_.size())) relayChannel = channels_[static_cast<std::size_t>(entry)];
}

void CRdbNol::OnRead()
{
    if (!controls_.Enabled(IDC_READ)) return;
    // 300 would address node 44, another controller: the range is checked before the read.
    if (!Store()) return;
    const ToolReply r = sheet_.Send(Link(), relayChannel, typedNodeId, CMD_READ_PARAMETERS);
    if (!r.Good(RSP_DATA, DATA + RDB_PARAMETERS_LAST)) {
        Host().ShowMessage(IDS_COMM_ERROR);
        return;
    }
    if (r.At(DATA + 1) != RDB_DEVICE_KIND) {
        Host().ShowMessage(IDS_WRONG_MODEL);
        return;
    }
    std::array<std::uint8_t, RDB_PARAMETERS_LAST + 1> data{};
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = r.At(DATA + i);
    RdbParameterBlock& b = sheet_.Block();
    b.TakeParameters(data);
    b.relayChannel = relayChannel;
    sheet_.reader.SetFromBlock(b);
    for (RdbReadingPage* p : std::initializer_list<RdbReadingPage*>{&sheet_.help, &sheet_.relay, &sheet_.daily,
                                                                     &sheet_.diOpen, &sheet_.parking})
        p->readPending = true;
    sheet_.relay.pulsesRead = sheet_.relay.pulsesTyped = false;
    sheet_.AddPages();
    b.ClearLoaded();
    sheet_.Controls().Enable(RDB_SHEET_OK);
    if (b.ApbGated()) ReadApb();
    sheet_.SetActivePage(1);
}

void CRdbNol::ReadApb()
{
    // To the number the controller gave: a typed 255 found it, and must not broadcast this.
    const ToolReply r = sheet_.SendToController(Link(), CMD_RDB_READ_APB);
    if (!r.Good(RSP_DATA, DATA + RDB_APB_LAST)) {
        Host().ShowMessage(IDS_COMM_ERROR);
        return;
    }
    std::array<std::uint8_t, RDB_APB_LAST + 1> data{};
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = r.At(DATA + i);
    sheet_.Block().TakeApb(data);
}
