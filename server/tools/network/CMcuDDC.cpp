#include "server/tools/network/CMcuDDC.h"

#include "platform/AtomicFile.h"
#include "platform/Cp950.h"
#include "protocol/CommandCodes.h"
#include "server/dialogs/EditRanges.h"
#include "server/dialogs/ToolFiles.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <string>

using namespace mcuddc;
using namespace std::chrono_literals;

namespace {

constexpr const char* MIO_FILTER = "MCU IO Database(*.mio)";
constexpr int ATTEMPTS = 5;
constexpr auto RETRY_WAIT = 50ms;
constexpr std::size_t DATA = 3;
constexpr std::size_t POINT_REPLY_LAST = DATA + IO_POINT_RECORD_SIZE - 1;

// In the order the fields are taken.
constexpr EditRange WRITE_RANGES[] = {
    {IDC_MIN_STOP_SECONDS, 0, 255},  {IDC_RUN_HOURS, 0, 65535},  {IDC_MAINTENANCE_HOURS, 0, 65535},
    {IDC_RUN_COUNT, 0, 65535},       {IDC_MAINTENANCE_COUNT, 0, 65535}, {IDC_MIN_RUN_SECONDS, 0, 255},
};

struct SwitchPair {
    std::uint8_t bit;
    int set;
    int clear;
};
constexpr SwitchPair SWITCHES[] = {{IO_SWITCH_MANUAL, IDC_MANUAL, IDC_AUTO},
                                   {IO_SWITCH_ON, IDC_ON, IDC_OFF},
                                   {IO_SWITCH_MESSAGE, IDC_MESSAGE_YES, IDC_MESSAGE_NO},
                                   {IO_SWITCH_DELAY, IDC_DELAY_YES, IDC_DELAY_NO}};

std::array<std::uint8_t, IO_POINT_RECORD_SIZE> RecordIn(const ToolReply& r)
{
    std::array<std::uint8_t, IO_POINT_RECORD_SIZE> w{};
    for (std::size_t i = 0; i < w.size(); ++i) w[i] = r.At(DATA + i);
    return w;
}

std::vector<std::uint8_t> WriteData(std::uint8_t point, std::span<const std::uint8_t> record)
{
    std::vector<std::uint8_t> data(2 + record.size());
    data[0] = 1;
    data[1] = point;
    std::copy(record.begin(), record.end(), data.begin() + 2);
    return data;
}

} // namespace

CMcuDDC::CMcuDDC(RequestLink& link, DialogHost& host, std::vector<std::uint8_t> channelList, LinkSleeper& sleeper)
    : DialogLogic(link, host), sleeper_(sleeper), choices_(Mcu318ChoicesFrom(channelList))
{
    for (int id : {IDC_MIN_STOP_SECONDS, IDC_RUN_HOURS, IDC_MAINTENANCE_HOURS, IDC_RUN_COUNT, IDC_MAINTENANCE_COUNT,
                   IDC_MIN_RUN_SECONDS})
        controls_.SetNumber(id, 0);
    Show(IoPointRecord{});
}

std::optional<std::uint8_t> CMcuDDC::Chosen318() const
{
    if (chosenEntry_ < 0 || chosenEntry_ >= static_cast<int>(choices_.channels.size())) return std::nullopt;
    return choices_.channels[static_cast<std::size_t>(chosenEntry_)];
}

ToolReply CMcuDDC::Send(std::uint8_t node, std::uint8_t cmd, std::span<const std::uint8_t> data) const
{
    return ToolRequester(Link(), {}).SendDirect(node, cmd, data);
}

void CMcuDDC::OnInitDialog()
{
    controls_.SetItems(IDC_318, choices_.entries);
    controls_.SetItems(IDC_KIND, std::vector<std::string>(IoPointTypeNames.begin(), IoPointTypeNames.end()));
    if (choices_.channels.empty()) {
        controls_.SetValue(IDC_318, -1);
        for (int id : {IDC_DOWNLOAD, IDC_WRITE, IDC_SAVE}) controls_.Disable(id);
    } else {
        chosenEntry_ = static_cast<int>(choices_.channels.size()) - 1;
        controls_.SetValue(IDC_318, chosenEntry_);
    }
    SetPoint(0);
}

void CMcuDDC::SetPoint(int v)
{
    controls_.SetNumber(IDC_POINT, v);
    OnPointChange();
}

void CMcuDDC::OnPointChange()
{
    const auto node = Chosen318();
    if (!node) return;
    const long long v = controls_.Number(IDC_POINT).value_or(0);
    if (v < 0 || v > 255) return SetPoint(0);
    controls_.SetValue(IDC_SPIN, static_cast<int>(v));
    ReadPoint(*node, static_cast<std::uint8_t>(v));
}

void CMcuDDC::OnMcuChange()
{
    const int entry = controls_.Value(IDC_318);
    if (entry < 0 || entry >= static_cast<int>(choices_.channels.size())) return;
    if (const auto old = Chosen318()) Send(*old, CMD_MCU_START_SCAN);
    chosenEntry_ = entry;
    SetPoint(0);
    const std::uint8_t node = *Chosen318();
    Send(node, CMD_MCU_STOP_SCAN);
    ReadPoint(node, 0);
}

bool CMcuDDC::ReadPoint(std::uint8_t node, std::uint8_t point)
{
    const std::uint8_t data[] = {1, point};
    const ToolReply r = Send(node, CMD_MCU_READ_IO_POINT, data);
    if (!r.Good(RSP_DATA, POINT_REPLY_LAST)) {
        Host().ShowMessage(IDS_COMM_ERROR);
        return false;
    }
    Show(IoPointRecord::FromWire(RecordIn(r)));
    return true;
}

void CMcuDDC::Show(const IoPointRecord& r)
{
    kindRead_ = r.kind;
    // A kind the combo cannot show selects nothing and is written back as read.
    controls_.SetValue(IDC_KIND, r.kind < IoPointTypeNames.size() ? r.kind : -1);
    for (const SwitchPair& s : SWITCHES) {
        const bool on = (r.switches & s.bit) != 0;
        controls_.SetChecked(s.set, on);
        controls_.SetChecked(s.clear, !on);
    }
    controls_.SetText(IDC_NAME, platform::Cp950ToUtf8(r.name));
    controls_.SetNumber(IDC_RUN_HOURS, r.runHours);
    controls_.SetNumber(IDC_MAINTENANCE_HOURS, r.maintenanceHours);
    controls_.SetNumber(IDC_RUN_COUNT, r.runCount);
    controls_.SetNumber(IDC_MAINTENANCE_COUNT, r.maintenanceCount);
    controls_.SetNumber(IDC_MIN_RUN_SECONDS, r.minRunSeconds);
    controls_.SetNumber(IDC_MIN_STOP_SECONDS, r.minStopSeconds);
}

void CMcuDDC::OnWrite()
{
    const auto node = Chosen318();
    if (!node) return;
    // Values past what their bytes hold would go out cut (70000 hours as 4464): refused.
    if (!EditsInRange(controls_, Host(), WRITE_RANGES)) return;
    const auto point = static_cast<std::uint8_t>(controls_.Number(IDC_POINT).value_or(0));
    IoPointRecord r;
    const int kind = controls_.Value(IDC_KIND);
    r.kind = kind >= 0 ? static_cast<std::uint8_t>(kind) : kindRead_;
    r.point = point;
    auto number = [&](int id) { return static_cast<std::uint16_t>(controls_.Number(id).value_or(0)); };
    r.runHours = number(IDC_RUN_HOURS);
    r.maintenanceHours = number(IDC_MAINTENANCE_HOURS);
    r.runCount = number(IDC_RUN_COUNT);
    r.maintenanceCount = number(IDC_MAINTENANCE_COUNT);
    r.minRunSeconds = static_cast<std::uint8_t>(number(IDC_MIN_RUN_SECONDS));
    r.minStopSeconds = static_cast<std::uint8_t>(number(IDC_MIN_STOP_SECONDS));
    r.name = platform::Utf8ToCp950(controls_.Text(IDC_NAME));
    for (const SwitchPair& s : SWITCHES)
        if (controls_.Checked(s.set)) r.switches |= s.bit;

    Send(*node, CMD_MCU_STOP_SCAN);
    Send(*node, CMD_MCU_WRITE_IO_POINT, WriteData(point, r.Wire()));
    ReadPoint(*node, point);
    Send(*node, CMD_MCU_START_SCAN);
}

void CMcuDDC::DestroyWindow()
{
    if (destroyed_) return;
    destroyed_ = true;
    if (const auto node = Chosen318()) Send(*node, CMD_MCU_START_SCAN);
}

void CMcuDDC::OnSaveFile()
{
    const auto node = Chosen318();
    if (!node) return;
    const std::string path = Host().SaveFileName(MIO_FILTER, "*.mio");
    if (path.empty()) return;
    // The old file stays until every point is read; a folder that takes no file sends nothing.
    if (!FolderTakesFile(path)) {
        Host().ShowMessage(IDS_CANNOT_OPEN_FILE);
        return;
    }
    std::string image(MIO_FILE_SIZE, '\0');
    progress_.SetRange(static_cast<int>(IO_POINTS));
    for (std::size_t p = 0; p < IO_POINTS; ++p) {
        progress_.Step();
        const std::uint8_t data[] = {1, static_cast<std::uint8_t>(p)};
        bool read = false;
        for (int attempt = 0; attempt < ATTEMPTS && !read; ++attempt) {
            const ToolReply r = Send(*node, CMD_MCU_READ_IO_POINT, data);
            if (r.Good(RSP_DATA, POINT_REPLY_LAST)) {
                const auto w = RecordIn(r);
                std::copy(w.begin(), w.end(), image.begin() + static_cast<std::ptrdiff_t>(p * IO_POINT_RECORD_SIZE));
                read = true;
            } else {
                sleeper_.Sleep(RETRY_WAIT);
            }
        }
        if (!read) {
            Host().ShowMessage(IDS_COMM_ERROR);
            return;
        }
    }
    if (!platform::ReplaceFileAtomically(path, image, 0644)) Host().ShowMessage(IDS_CANNOT_OPEN_FILE);
}

void CMcuDDC::OnDownload()
{
    const auto node = Chosen318();
    if (!node) return;
    const std::string path = Host().OpenFileName(MIO_FILTER);
    if (path.empty()) return;
    const auto file = ReadFileStart(path, MIO_FILE_SIZE);
    if (!file || file->size() < MIO_FILE_SIZE) {
        Host().ShowMessage(IDS_CANNOT_OPEN_FILE);
        return;
    }
    progress_.SetRange(static_cast<int>(IO_POINTS));
    for (std::size_t i = 0; i < IO_POINTS; ++i) {
        progress_.Step();
        const auto record = std::span(*file).subspan(i * IO_POINT_RECORD_SIZE, IO_POINT_RECORD_SIZE);
        const auto data = WriteData(static_cast<std::uint8_t>(i), record);
        bool written = false;
        for (int attempt = 0; attempt < ATTEMPTS && !written; ++attempt) {
            const ToolReply r = Send(*node, CMD_MCU_WRITE_IO_POINT, data);
            written = r.Code() == RSP_ACK && r.At(0) == 4;
            if (!written) sleeper_.Sleep(RETRY_WAIT);
        }
        if (!written) {
            Host().ShowMessage(IDS_COMM_ERROR);
            return;
        }
    }
}
