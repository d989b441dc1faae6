#include "server/tools/door/RdbWriteBack.h"

#include "platform/ByteOrder.h"
#include "protocol/CommandCodes.h"
#include "protocol/NetworkForm.h"
#include "server/app/CommandIds.h"
#include "server/engine/ShareBlock.h"
#include "server/dialogs/AppendUpdateNodeLine.h"
#include "server/dialogs/PostNodesChanged.h"
#include "server/dialogs/ToolStrings.h"

#include <array>
#include <vector>

RdbWriteBack::RdbWriteBack(CRdbShell& sheet, const platform::Clock& clock, std::string dataFolder,
                           std::function<void(std::uint32_t)> notify, std::span<std::int32_t> pollNode)
    : sheet_(sheet), clock_(clock), dataFolder_(std::move(dataFolder)), notify_(std::move(notify)), pollNode_(pollNode)
{
}

bool RdbWriteBack::Due() const { return sheet_.Result() == RDB_IDOK && sheet_.Block().pagesAdded; }

int RdbWriteBack::RequestCount() const
{
    const RdbParameterBlock& b = sheet_.Block();
    int n = 2;
    if (b.helpLoaded) n += 1;
    if (b.relayLoaded) n += sheet_.relay.PulsesToWrite() ? 3 : 2;
    if (b.dailyLoaded) n += static_cast<int>(ALARM_DAYS);
    if (b.diLoaded) n += 1;
    if (b.parkingLoaded) n += 2;
    if (b.doorBlockSaved) n += 1;
    return n;
}

bool RdbWriteBack::Write(std::uint8_t cmd, std::span<const std::uint8_t> data)
{
    if (sheet_.SendToController(sheet_.Link(), cmd, data).Good(RSP_ACK)) return true;
    sheet_.Host().ShowMessage(IDS_COMM_ERROR);
    return false;
}

bool RdbWriteBack::Run()
{
    const RdbParameterBlock& b = sheet_.Block();
    const std::uint8_t newNode = sheet_.reader.newNodeId;
    if (!AppendUpdateNodeLine(dataFolder_, b.nodeId, newNode)) {
        sheet_.Host().ShowMessage(IDS_CANNOT_WRITE_FILE, {UpdateNodePath(dataFolder_).string()});
        return false;
    }
    if (notify_) notify_(NODES_CHANGED_PARAMETERS);

    const auto clock = platform::ControllerClockBytes(clock_.Now());
    if (!Write(CMD_SET_CLOCK, clock)) return false;

    if (b.helpLoaded) {
        std::vector<std::uint8_t> d;
        for (auto c : sheet_.help.linkCodes) platform::AppendBe16(d, c);
        for (auto c : sheet_.help.helpCodes) platform::AppendBe16(d, c);
        if (!Write(CMD_WRITE_HELP_CODES, d)) return false;
    }
    bool block0Silent = false;
    if (b.relayLoaded) {
        const RelayLinkTable& t = sheet_.relay.table;
        std::array<std::uint8_t, 1 + RELAY_LINK_BLOCK> d{};
        d[0] = 0;
        std::copy(t.begin(), t.begin() + RELAY_LINK_BLOCK, d.begin() + 1);
        block0Silent = !sheet_.SendToController(sheet_.Link(), CMD_RDB_WRITE_RELAY_LINKS, d).Came();
        d[0] = 1;
        std::copy(t.begin() + RELAY_LINK_BLOCK, t.end(), d.begin() + 1);
        if (!Write(CMD_RDB_WRITE_RELAY_LINKS, d)) return false;
        if (sheet_.relay.PulsesToWrite()) {
            std::vector<std::uint8_t> p;
            for (auto ms : sheet_.relay.pulseMs) platform::AppendBe16(p, ms / 10);
            p.push_back(0);
            if (!Write(CMD_RDB_WRITE_PULSE_TIMES, p)) return false;
        }
    }
    if (b.dailyLoaded) {
        for (std::uint8_t day = 0; day < ALARM_DAYS; ++day) {
            std::vector<std::uint8_t> d = {day, 1};
            const auto wire = sheet_.daily.days[day].Wire();   // trigger times big-endian
            d.insert(d.end(), wire.begin(), wire.end());
            if (!Write(CMD_WRITE_ALARM_DAY, d)) return false;
        }
    }
    if (b.diLoaded && !Write(CMD_RDB_WRITE_DI_LINKS, sheet_.diOpen.table)) return false;
    if (b.parkingLoaded) {
        const CRdbParking& p = sheet_.parking;
        std::vector<std::uint8_t> total;
        platform::AppendBe16(total, p.totalSpaces);
        if (!Write(CMD_RDB_WRITE_PARKING_TOTAL, total)) return false;
        std::vector<std::uint8_t> state;
        platform::AppendBe16(state, p.carsInside);
        state.push_back(p.fullOutput);
        state.push_back(p.emptyOutput);
        if (!Write(CMD_RDB_WRITE_PARKING_STATE, state)) return false;
    }
    if (b.doorBlockSaved && !Write(CMD_RDB_WRITE_APB, b.doorBlock)) return false;

    std::array<std::uint8_t, 23> params{};
    params[0] = newNode;
    params[1] = RDB_DEVICE_KIND;
    params[2] = b.options;
    params[3] = b.readers1to8;
    params[4] = b.readers9to16;
    std::copy(b.doorNumber.begin(), b.doorNumber.end(), params.begin() + 5);
    params[21] = 0;
    params[22] = b.options2;
    if (!Write(CMD_WRITE_PARAMETERS, params)) return false;

    if (block0Silent) sheet_.Host().ShowMessage(IDS_COMM_ERROR);
    if (newNode != b.nodeId && sheet_.NetworkForm() != NET_FORM_318E && b.nodeId < pollNode_.size())
        ShareStore(pollNode_[b.nodeId], 0);
    return !block0Silent;
}
