#include "server/tools/network/CMCUNODE.h"

#include "protocol/CommandCodes.h"
#include "server/dialogs/EditRanges.h"

#include <array>

using namespace mcunode;

namespace {

constexpr int CONFIG_EDITS[] = {IDC_LAST_DIGITAL_IO,   IDC_LAST_ANALOG_IN,   IDC_LAST_ANALOG_OUT,
                                IDC_LAST_READER,       IDC_NODE_ID,          IDC_ANALOG_OUT_POINTS,
                                IDC_ANALOG_IN_POINTS,  IDC_DIGITAL_IO_POINTS};
constexpr int SENDING_CONTROLS[] = {IDC_WRITE,          IDC_START_SCAN, IDC_STOP_SCAN,      IDC_STOP_SEQUENCE,
                                    IDC_CLEAR_MESSAGES, IDC_TIME_SYNC,  IDC_DOWNLOAD_SCAN, IDC_DOWNLOAD_SEQUENCE};

// In the order the fields are taken.
constexpr EditRange CONFIG_RANGES[] = {
    {IDC_LAST_READER, 0, 254},      {IDC_LAST_ANALOG_IN, 0, 254},    {IDC_LAST_ANALOG_OUT, 0, 254},
    {IDC_LAST_DIGITAL_IO, 0, 254},  {IDC_ANALOG_IN_POINTS, 1, 8},    {IDC_ANALOG_OUT_POINTS, 1, 8},
    {IDC_DIGITAL_IO_POINTS, 1, 16}, {IDC_NODE_ID, 0, 63},
};
constexpr EditRange CLOCK_RANGES[] = {
    {IDC_MINUTE, 0, 59}, {IDC_SECOND, 0, 59}, {IDC_HOUR, 0, 23},
    {IDC_DAY, 1, 31},    {IDC_MONTH, 1, 12},  {IDC_YEAR, 1990, 2089},
};

// The reply positions (direct form): data from 3.
constexpr std::size_t DATA = 3;

std::uint8_t Byte(const DialogControls& c, int id)
{
    return static_cast<std::uint8_t>(c.Number(id).value_or(0));
}

} // namespace

CMCUNODE::CMCUNODE(RequestLink& link, DialogHost& host, std::vector<std::uint8_t> channelList,
                   const platform::Clock& clock, LinkSleeper& sleeper)
    : DialogLogic(link, host), clock_(clock), sleeper_(sleeper),
      choices_(Mcu318ChoicesFrom(channelList))
{
    for (int id : {IDC_YEAR, IDC_MONTH, IDC_DAY, IDC_HOUR, IDC_MINUTE, IDC_SECOND}) controls_.SetNumber(id, 0);
    controls_.SetLabel(IDC_WEEKDAY, "");
    ShowConfig();
}

ToolReply CMCUNODE::Send(std::uint8_t cmd, std::span<const std::uint8_t> data) const
{
    // Over the link as routed now (the dialog's runner while it is open).
    return ToolRequester(Link(), {}).SendDirect(*chosen318_, cmd, data);
}

void CMCUNODE::OnInitDialog()
{
    controls_.SetItems(IDC_318, choices_.entries);
    std::vector<std::string> types(ChannelTypeNames.begin(), ChannelTypeNames.begin() + MCU_TYPE_CHOICES);
    controls_.SetItems(IDC_TYPE, types);
    if (choices_.channels.empty()) {
        controls_.SetValue(IDC_318, -1);
        for (int id : SENDING_CONTROLS) controls_.Disable(id);
        return;
    }
    controls_.SetValue(IDC_318, static_cast<int>(choices_.channels.size()) - 1);
    chosen318_ = choices_.channels.back();
    ReadConfig();
    ReadClock();
}

void CMCUNODE::OnSelchange318()
{
    const int entry = controls_.Value(IDC_318);
    if (entry < 0 || entry >= static_cast<int>(choices_.channels.size())) return;
    chosen318_ = choices_.channels[static_cast<std::size_t>(entry)];
    ReadConfig();
    ReadClock();
}

bool CMCUNODE::ReadConfig()
{
    config_.reset();
    const ToolReply r = Send(CMD_MCU_READ_CONFIG);
    if (r.Good(RSP_DATA, DATA + MCU_NODE_CONFIG_SIZE - 1)) {
        std::array<std::uint8_t, MCU_NODE_CONFIG_SIZE> wire{};
        for (std::size_t i = 0; i < wire.size(); ++i) wire[i] = r.At(DATA + i);
        config_ = McuNodeConfig::FromWire(wire);
    }
    ShowConfig();
    return config_.has_value();
}

void CMCUNODE::ShowConfig()
{
    const bool good = config_.has_value();
    for (int id : CONFIG_EDITS) {
        controls_.Enable(id, good);
        controls_.SetText(id, "");
    }
    controls_.Enable(IDC_TYPE, good);
    controls_.Enable(IDC_WRITE, good);
    controls_.SetValue(IDC_TYPE, -1);
    if (!good) return;
    const McuNodeConfig& c = *config_;
    controls_.SetNumber(IDC_LAST_DIGITAL_IO, c.lastDigitalIo);
    controls_.SetNumber(IDC_LAST_ANALOG_IN, c.lastAnalogIn);
    controls_.SetNumber(IDC_LAST_ANALOG_OUT, c.lastAnalogOut);
    controls_.SetNumber(IDC_LAST_READER, c.lastReader);
    controls_.SetNumber(IDC_NODE_ID, c.nodeId);
    controls_.SetNumber(IDC_ANALOG_OUT_POINTS, c.analogOutPoints);
    controls_.SetNumber(IDC_ANALOG_IN_POINTS, c.analogInPoints);
    controls_.SetNumber(IDC_DIGITAL_IO_POINTS, c.digitalIoPoints);
    // A type the combo cannot show selects nothing and is written back as read.
    controls_.SetValue(IDC_TYPE, c.type < MCU_TYPE_CHOICES ? c.type : -1);
}

bool CMCUNODE::ReadClock()
{
    const ToolReply r = Send(CMD_MCU_READ_CLOCK);
    if (!r.Good(RSP_DATA, DATA + 6)) return false;
    const std::uint8_t year = r.At(DATA + 6);
    controls_.SetNumber(IDC_SECOND, r.At(DATA));
    controls_.SetNumber(IDC_MINUTE, r.At(DATA + 1));
    controls_.SetNumber(IDC_HOUR, r.At(DATA + 2));
    controls_.SetLabel(IDC_WEEKDAY, McuWeekdayName(r.At(DATA + 3)));
    controls_.SetNumber(IDC_DAY, r.At(DATA + 4));
    controls_.SetNumber(IDC_MONTH, r.At(DATA + 5));
    controls_.SetNumber(IDC_YEAR, year >= 90 ? 1900 + year : 2000 + year);
    return true;
}

bool CMCUNODE::TakeFields(bool withConfig)
{
    if (withConfig && !EditsInRange(controls_, Host(), CONFIG_RANGES)) return false;
    return EditsInRange(controls_, Host(), CLOCK_RANGES);
}

void CMCUNODE::OnOK()
{
    if (!chosen318_ || !config_) return;
    if (!TakeFields(true)) return;
    McuNodeConfig c = *config_;   // keeps the hidden nibble, and a type the combo cannot show
    const int type = controls_.Value(IDC_TYPE);
    if (type >= 0) c.type = static_cast<std::uint8_t>(type);
    c.nodeId = Byte(controls_, IDC_NODE_ID);
    c.lastDigitalIo = Byte(controls_, IDC_LAST_DIGITAL_IO);
    c.lastAnalogIn = Byte(controls_, IDC_LAST_ANALOG_IN);
    c.lastAnalogOut = Byte(controls_, IDC_LAST_ANALOG_OUT);
    c.lastReader = Byte(controls_, IDC_LAST_READER);
    c.analogInPoints = Byte(controls_, IDC_ANALOG_IN_POINTS);
    c.analogOutPoints = Byte(controls_, IDC_ANALOG_OUT_POINTS);
    c.digitalIoPoints = Byte(controls_, IDC_DIGITAL_IO_POINTS);
    const auto wire = c.Wire();
    const ToolReply r = Send(CMD_MCU_WRITE_CONFIG, wire);
    Host().ShowMessage(r.Good(RSP_ACK) ? IDS_MCU_POWER_CYCLE : IDS_COMM_ERROR);
}

void CMCUNODE::OnTimeSync()
{
    if (!chosen318_) return;
    if (!TakeFields(config_.has_value())) return;
    const auto clock = platform::ControllerClockBytes(clock_.Now());
    Send(CMD_MCU_SET_CLOCK, clock);
    ReadClock();
}

void CMCUNODE::OnStartScan()
{
    if (chosen318_) Send(CMD_MCU_START_SCAN);
}

void CMCUNODE::OnStopScan()
{
    if (chosen318_) Send(CMD_MCU_STOP_SCAN);
}

void CMCUNODE::OnStopSequence()
{
    if (chosen318_) Send(CMD_MCU_STOP_SEQUENCE);
}

void CMCUNODE::OnClearMessages()
{
    if (chosen318_) Send(CMD_MCU_CLEAR_MESSAGES);
}
