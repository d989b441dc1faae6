#include "server/tools/netreader/CNfrdrEdit.h"

#include "platform/ByteOrder.h"
#include "protocol/CommandCodes.h"
#include "protocol/NetworkForm.h"
#include "server/app/ChannelList.h"
#include "server/app/CommandIds.h"
#include "server/dialogs/ChannelTypeNames.h"
#include "server/dialogs/EditRanges.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

using namespace nfrdr;

namespace {

// Option bit and check box; the entry/exit radios are set apart.
constexpr std::array<std::pair<std::uint8_t, int>, 6> OPTION_BOXES = {{
    {NFRDR_MAIN_READER, IDC_MAIN_READER},
    {NFRDR_PARKING, IDC_PARKING},
    {NFRDR_IN_OUT_CONTROL, IDC_IN_OUT},
    {NFRDR_REMOTE_ARMING, IDC_REMOTE_ARMING},
    {NFRDR_REMOTE_DEVICE, IDC_REMOTE_DEVICE},
    {NFRDR_REMOTE_DOOR, IDC_REMOTE_DOOR},
}};

constexpr std::array<int, 3> SWITCHES = {IDC_DOOR_SWITCH, IDC_OUTPUT_SWITCH, IDC_ARMING_SWITCH};

// Write k (1..10) after the renumbering: command and what it carries.
constexpr std::array<std::uint8_t, NFRDR_TIMES> TIME_COMMANDS = {
    CMD_NFRDR_SET_DOOR_TIME, CMD_NFRDR_SET_BELL_TIME, CMD_NFRDR_SET_DEVICE_TIME, CMD_NFRDR_SET_ARMING_DELAY,
    CMD_NFRDR_SET_ALARM_DELAY};

std::vector<std::string> Numbered(const char* last)
{
    std::vector<std::string> items;
    for (int n = 1; n <= 254; ++n) {
        char s[8];
        std::snprintf(s, sizeof s, "%03d", n);
        items.emplace_back(s);
    }
    items.emplace_back(last);
    return items;
}

} // namespace

CNfrdrEdit::CNfrdrEdit(RequestLink& link, DialogHost& host, ToolRequester::FormSource networkForm)
    : DialogLogic(link, host), networkForm_(std::move(networkForm))
{
    for (int id : IDC_TIMES) controls_.SetNumber(id, 0);
    // Writing and the switches wait for the first accepted read.
    for (int id : SWITCHES) controls_.Disable(id);
    controls_.Disable(IDC_WRITE);
}

void CNfrdrEdit::OnInitDialog()
{
    if (networkForm_() != NET_FORM_318E) {
        controls_.Disable(IDC_318_LABEL);
        controls_.Disable(IDC_318);
        controls_.SetValue(IDC_318, -1);
    } else {
        controls_.Enable(IDC_318_LABEL);
        controls_.Enable(IDC_318);
        const auto list = ReadChannelList([this](std::size_t len, std::span<std::uint8_t, REQUEST_BUFFER_SIZE> request,
                                                 std::span<std::uint8_t, REQUEST_BUFFER_SIZE> reply) {
            request[0] = static_cast<std::uint8_t>(len);   // the reader leaves the length byte to the path
            return Link().Transact(len, request, reply);
        });
        if (!list) {
            // No 318 to go through: nothing can be read.
            controls_.SetValue(IDC_318, -1);
            controls_.Disable(IDC_READ);
            Host().ShowMessage(IDS_COMM_ERROR);
            return;
        }
        Mcu318Choices choices = Mcu318ChoicesFrom(*list);
        controls_.SetItems(IDC_318, std::move(choices.entries));
        channels_ = std::move(choices.channels);
        controls_.SetValue(IDC_318, static_cast<int>(channels_.size()) - 1);
        // Only channel 0: a read would have to address node 0.
        if (channels_.empty()) controls_.Disable(IDC_READ);
    }
    controls_.SetItems(IDC_NODE, Numbered("XXX"));
    controls_.SetValue(IDC_NODE, NODES - 1);
    controls_.SetItems(IDC_DOOR, Numbered("255"));
    controls_.SetValue(IDC_DOOR, -1);
}

ToolReply CNfrdrEdit::Send(std::optional<std::uint8_t> via, std::uint8_t node, std::uint8_t cmd,
                           std::span<const std::uint8_t> data) const
{
    // One look at the form for the whole request.
    const std::int32_t form = networkForm_();
    if (form == NET_FORM_318E && !via) return {};
    return ToolRequester(Link(), [form] { return form; }, via.value_or(READER_TOOL_OUTER_DID)).Send(node, cmd, data);
}

ToolReply CNfrdrEdit::SendRead(std::optional<std::uint8_t> via, std::uint8_t node) const
{
    // One spare byte after the command, sent as 0: direct length 3; relayed the outer length
    // counts it (6) and the inner one does not (2).
    const bool relayed = networkForm_() == NET_FORM_318E;
    if (relayed && !via) return {};
    std::array<std::uint8_t, REQUEST_BUFFER_SIZE> request{};
    std::array<std::uint8_t, REQUEST_BUFFER_SIZE> reply{};
    const std::uint8_t spare = 0;
    const std::size_t n = relayed
        ? MakeRelayedRequest(request.data(), request.size(), *via, node, CMD_NFRDR_READ_PARAMETERS, &spare, 1)
        : MakeRequest(request.data(), request.size(), node, CMD_NFRDR_READ_PARAMETERS, &spare, 1);
    if (n == 0) return {};
    if (relayed) request[3] = 2;
    const int came = Link().Transact(n - 1, request, reply);
    return ToolReply(reply, came != 0, relayed);
}

bool CNfrdrEdit::OnRead()
{
    if (!controls_.Enabled(IDC_READ) || controls_.Items(IDC_NODE).empty()) return false;
    const int pos = controls_.Value(IDC_NODE);
    const std::uint8_t node = pos >= 0 && pos < NODES - 1 ? static_cast<std::uint8_t>(pos + 1) : ANY_READER;
    std::optional<std::uint8_t> via;
    if (networkForm_() == NET_FORM_318E) {
        const int entry = controls_.Value(IDC_318);
        if (entry >= 0 && entry < static_cast<int>(channels_.size())) via = channels_[static_cast<std::size_t>(entry)];
    }
    const auto p = DecodeNfrdrParameters(SendRead(via, node));
    // A reader giving 255 as its number would make every later command reach every reader.
    if (!p || p->node == ANY_READER) {
        Host().ShowMessage(IDS_COMM_ERROR);
        return false;
    }
    readerNode_ = p->node;
    reader318_ = via;
    Show(*p);
    for (int id : SWITCHES) controls_.Enable(id);
    controls_.Enable(IDC_WRITE);
    ReadStatus();
    return true;
}

void CNfrdrEdit::Show(const NfrdrParameters& p)
{
    controls_.SetValue(IDC_NODE, p.node - 1);   // 0 selects nothing, 255 "XXX"
    controls_.SetValue(IDC_DOOR, p.door - 1);
    rawTimes_ = p.times;
    for (std::size_t t = 0; t < NFRDR_TIMES; ++t) controls_.SetNumber(IDC_TIMES[t], p.times[t] / 100);
    char password[16];
    std::snprintf(password, sizeof password, "%05u", static_cast<unsigned>(p.password));
    controls_.SetText(IDC_PASSWORD, password);
    controls_.SetNumber(IDC_OFFSET, p.cardOffset);
    for (const auto& [bit, id] : OPTION_BOXES) controls_.SetChecked(id, (p.options & bit) != 0);
    controls_.SetChecked(IDC_ENTRY, (p.options & NFRDR_ENTRY_DOOR) != 0);
    controls_.SetChecked(IDC_EXIT, (p.options & NFRDR_ENTRY_DOOR) == 0);
}

bool CNfrdrEdit::ReadStatus()
{
    if (!readerNode_) return false;
    const auto s = DecodeNfrdrStatus(Send(reader318_, *readerNode_, CMD_NFRDR_READ_STATUS));
    if (!s) {
        Host().ShowMessage(IDS_COMM_ERROR);
        ShowSwitches();
        return false;
    }
    pressed_[DOOR] = !s->door;
    shownText_[DOOR] = s->door ? "CLOSE" : "OPEN";
    pressed_[OUTPUT] = !s->output;
    shownText_[OUTPUT] = s->output ? "OFF" : "ON";
    pressed_[ARMING] = s->arming;
    shownText_[ARMING] = s->arming ? "ARMING" : "DISARM";
    ShowSwitches();
    return true;
}

void CNfrdrEdit::ShowSwitches()
{
    for (std::size_t k = 0; k < SWITCHES.size(); ++k) {
        controls_.SetChecked(SWITCHES[k], pressed_[k]);
        if (shownText_[k]) controls_.SetLabel(SWITCHES[k], shownText_[k]);
    }
}

void CNfrdrEdit::OnDoor() { OnSwitch(DOOR); }
void CNfrdrEdit::OnOutput() { OnSwitch(OUTPUT); }
void CNfrdrEdit::OnArming() { OnSwitch(ARMING); }

void CNfrdrEdit::OnSwitch(Switch s)
{
    if (!readerNode_) return;
    // The command of the state shown; the look changes only with the status read after it.
    static constexpr std::array<std::pair<std::uint8_t, std::uint8_t>, 3> COMMANDS = {{
        {CMD_NFRDR_DOOR_OPEN, CMD_NFRDR_DOOR_CLOSE},
        {CMD_NFRDR_OUTPUT_ON, CMD_NFRDR_OUTPUT_OFF},
        {CMD_NFRDR_ARM, CMD_NFRDR_DISARM},
    }};
    const auto [whenPressed, whenReleased] = COMMANDS[s];
    if (!Send(reader318_, *readerNode_, pressed_[s] ? whenPressed : whenReleased).Good(RSP_ACK))
        Host().ShowMessage(IDS_COMM_ERROR);
    ReadStatus();
}

void CNfrdrEdit::OnWrite()
{
    if (!readerNode_) return;
    std::vector<EditRange> ranges;
    for (int id : {IDC_TIMES[NFRDR_ALARM_DELAY], IDC_TIMES[NFRDR_BELL_TIME], IDC_TIMES[NFRDR_DEVICE_TIME],
                   IDC_TIMES[NFRDR_DOOR_TIME], IDC_TIMES[NFRDR_ARMING_DELAY]})
        ranges.push_back({id, 0, TIME_MAX});
    ranges.push_back({IDC_PASSWORD, 0, NFRDR_PASSWORD_MAX});
    ranges.push_back({IDC_OFFSET, 0, 0xFFFF});
    if (!EditsInRange(controls_, Host(), ranges)) return;
    const int pos = controls_.Value(IDC_NODE);
    if (pos < 0 || pos >= NODES - 1) {   // "XXX" would renumber every reader that hears it
        Host().ShowMessage(IDS_INT_RANGE, {"1", "254"});
        return;
    }
    const auto newNode = static_cast<std::uint8_t>(pos + 1);
    const auto door = static_cast<std::uint8_t>(controls_.Value(IDC_DOOR) + 1);
    std::uint8_t options = controls_.Checked(IDC_ENTRY) ? NFRDR_ENTRY_DOOR : 0;
    for (const auto& [bit, id] : OPTION_BOXES)
        if (controls_.Checked(id)) options |= bit;
    std::array<unsigned, NFRDR_TIMES> times{};
    for (std::size_t t = 0; t < NFRDR_TIMES; ++t) {
        const auto seconds = static_cast<unsigned>(*controls_.Number(IDC_TIMES[t]));
        times[t] = seconds == rawTimes_[t] / 100u ? rawTimes_[t] : seconds * 100;
    }
    const auto password = PackNfrdrPassword(static_cast<std::uint32_t>(*controls_.Number(IDC_PASSWORD)));
    const auto offset = platform::Be16Bytes(static_cast<std::uint16_t>(*controls_.Number(IDC_OFFSET)));

    auto written = [this](std::uint8_t node, std::uint8_t cmd, std::span<const std::uint8_t> data) {
        if (Send(reader318_, node, cmd, data).Good(RSP_ACK)) return true;
        Host().ShowMessage(IDS_COMM_ERROR);
        return false;
    };
    if (!written(*readerNode_, CMD_NFRDR_SET_NODE_ID, std::array{newNode})) return;
    readerNode_ = newNode;
    if (!written(newNode, CMD_NFRDR_SET_DOOR_NUMBER, std::array{door})) return;
    if (!written(newNode, CMD_NFRDR_SET_OPTIONS, std::array{options})) return;
    for (std::size_t t = 0; t < NFRDR_TIMES; ++t)
        if (!written(newNode, TIME_COMMANDS[t], platform::Be16Bytes(static_cast<std::uint16_t>(times[t])))) return;
    if (!written(newNode, CMD_NFRDR_SET_PASSWORD, password)) return;
    if (!written(newNode, CMD_NFRDR_SET_CARD_OFFSET, offset)) return;
    OnRead();
}
