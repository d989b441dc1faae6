#include "server/tools/rcu/CRcuNode.h"

#include "protocol/CommandCodes.h"
#include "protocol/NetworkForm.h"
#include "server/app/CommandIds.h"
#include "server/dialogs/EditRanges.h"
#include "server/tools/rcu/RcuTypeNames.h"
#include "server/dialogs/ToolRequest.h"

#include <algorithm>
#include <cstdio>
#include <string>

using namespace rcunode;

namespace {
constexpr std::size_t DATA = 3;

bool Accepted(std::uint8_t type) { return type == 0 || type == 1 || type == 2 || type == 5; }

// The module data bytes a type uses: 0..5, 0..6 for IO8, 0..8 for AI8.
std::size_t BytesUsed(std::uint8_t type) { return type == 1 ? 9 : type == 5 ? 7 : 6; }
} // namespace

CRcuNode::CRcuNode(RequestLink& link, DialogHost& host, std::vector<std::uint8_t> channelList)
    : DialogLogic(link, host), choices_(Mcu318ChoicesFrom(channelList))
{
    controls_.SetNumber(IDC_AVERAGE, 3);
    controls_.SetNumber(IDC_SCAN, 1);
    controls_.SetNumber(IDC_NODE, 1);
    controls_.SetNumber(IDC_POINTS, 8);
}

void CRcuNode::OnInitDialog()
{
    const std::vector<std::string> modes(RcuChannelModeNames.begin(), RcuChannelModeNames.end());
    for (int k = 0; k < CHANNELS; ++k) {
        controls_.SetItems(IDC_FIRST_MODE + k, modes);
        controls_.SetValue(IDC_FIRST_MODE + k, 0);
    }
    controls_.SetItems(IDC_318, choices_.entries);
    std::vector<std::string> rcus;
    for (int r = 1; r <= 254; ++r) {
        char s[8];
        std::snprintf(s, sizeof s, "%03d", r);
        rcus.emplace_back(s);
    }
    rcus.emplace_back("ANY");
    controls_.SetItems(IDC_RCU, std::move(rcus));
    controls_.SetValue(IDC_RCU, 254);
    rcuId_ = ANY_RCU;
    type_ = 10;
    AllowWrite(false);
    if (choices_.channels.empty()) {
        controls_.SetValue(IDC_318, -1);
        for (int id : {IDC_318, IDC_READ}) controls_.Disable(id);
        return;
    }
    controls_.SetValue(IDC_318, static_cast<int>(choices_.channels.size()) - 1);
    chosen318_ = choices_.channels.back();
}

bool CRcuNode::Take318()
{
    const int entry = controls_.Value(IDC_318);
    if (entry < 0 || entry >= static_cast<int>(choices_.channels.size())) return false;
    chosen318_ = choices_.channels[static_cast<std::size_t>(entry)];
    return true;
}

void CRcuNode::AllowWrite(bool on)
{
    if (!on) writeTo_.reset();
    controls_.Enable(IDC_WRITE, on);
}

void CRcuNode::OnRead()
{
    if (!Take318()) return;
    const int pos = controls_.Value(IDC_RCU);
    rcuId_ = pos >= 0 && pos < 254 ? static_cast<std::uint8_t>(pos + 1) : ANY_RCU;
    if (!ReadConfig()) close_ = true;
}

void CRcuNode::OnSelchange318()
{
    if (!Take318()) return;
    ReadConfig();
}

bool CRcuNode::ReadConfig()
{
    // What an earlier read brought belongs to its RCU and 318 only.
    AllowWrite(false);
    if (!chosen318_) return false;
    const ToolRequester relay(Link(), [] { return NET_FORM_318E; }, *chosen318_);
    const ToolReply r = relay.Send(rcuId_, CMD_READ_PARAMETERS);
    if (!r.Came() || r.Code() != RSP_DATA || !r.Reaches(DATA + 1)) {
        Host().ShowMessage(IDS_COMM_ERROR);
        return false;
    }
    const std::uint8_t type = r.At(DATA + 1);
    if (!Accepted(type)) {
        type_ = type;
        Host().ShowMessage(IDS_RCU_TYPE_WRONG);
        close_ = true;
        return false;
    }
    if (!r.Reaches(DATA + BytesUsed(type) - 1)) {
        Host().ShowMessage(IDS_COMM_ERROR);
        return false;
    }
    type_ = type;
    const std::uint8_t node = r.At(DATA);
    config1_ = r.At(DATA + 2);
    direction_ = r.At(DATA + 3);
    config3_ = r.At(DATA + 4);
    level_ = r.At(DATA + 5);
    const unsigned points = type == 1 || type == 5 ? r.At(DATA + 6) : 1;
    controls_.SetNumber(IDC_NODE, node);
    controls_.SetLabel(IDC_TYPE, RcuTypeNames[type]);
    controls_.SetNumber(IDC_POINTS, points);
    if (type == 1) {
        controls_.SetNumber(IDC_SCAN, r.At(DATA + 7));
        controls_.SetNumber(IDC_AVERAGE, r.At(DATA + 8));
        controls_.Enable(IDC_SCAN);
        controls_.Enable(IDC_AVERAGE);
    } else if (type == 5) {
        for (int k = 0; k < CHANNELS; ++k)
            controls_.SetValue(IDC_FIRST_MODE + k, (direction_ >> k & 1) * 2 + (level_ >> k & 1));
        controls_.Disable(IDC_SCAN);
        controls_.Disable(IDC_AVERAGE);
    }
    // At "ANY" the module said who it is; 255 there would reach every module.
    const std::uint8_t target = rcuId_ == ANY_RCU ? node : rcuId_;
    if (target == ANY_RCU) return true;
    AllowWrite(true);
    writeTo_ = target;
    return true;
}

void CRcuNode::OnWrite()
{
    if (!writeTo_ || !chosen318_ || !Accepted(type_)) return;
    std::vector<EditRange> ranges = {{IDC_NODE, 1, 254}};
    if (type_ == 1 || type_ == 5) ranges.push_back({IDC_POINTS, 2, 8});
    if (type_ == 1) {
        ranges.push_back({IDC_SCAN, 1, 255});
        ranges.push_back({IDC_AVERAGE, 1, 255});
    }
    if (!EditsInRange(controls_, Host(), ranges)) return;
    auto value = [this](int id) { return static_cast<std::uint8_t>(*controls_.Number(id)); };
    std::uint8_t direction = direction_, level = level_;
    if (type_ == 5) {
        direction = level = 0;
        for (int k = 0; k < CHANNELS; ++k) {
            const int mode = std::max(controls_.Value(IDC_FIRST_MODE + k), 0);
            if (mode & 2) direction |= static_cast<std::uint8_t>(1u << k);
            if (mode & 1) level |= static_cast<std::uint8_t>(1u << k);
        }
    }
    std::vector<std::uint8_t> data = {value(IDC_NODE), type_, config1_, direction, config3_, level};
    if (type_ == 1 || type_ == 5) data.push_back(value(IDC_POINTS));
    if (type_ == 1) {
        data.push_back(value(IDC_SCAN));
        data.push_back(value(IDC_AVERAGE));
    }
    const ToolRequester relay(Link(), [] { return NET_FORM_318E; }, *chosen318_);
    relay.Send(*writeTo_, CMD_WRITE_PARAMETERS, data);   // the reply is not examined
}
