#include "server/tools/door/CRdbPages.h"

#include "protocol/CommandCodes.h"
#include "server/app/CommandIds.h"
#include "server/tools/door/CRdbShell.h"
#include "server/dialogs/EditRanges.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace rdbpage;

namespace {

constexpr std::size_t DATA = 3;   // the first reply data byte, direct form

std::string Format(const char* f, int a)
{
    char s[16];
    std::snprintf(s, sizeof s, f, a);
    return s;
}

std::string Format(const char* f, int a, int b)
{
    char s[16];
    std::snprintf(s, sizeof s, f, a, b);
    return s;
}

// The edit's number as a byte; its range was checked before.
std::uint8_t LowByte(const DialogControls& c, int id)
{
    return static_cast<std::uint8_t>(c.Number(id).value_or(0));
}

void ShowBits(DialogControls& c, int first, std::uint8_t byte, int from = 0, int count = 8)
{
    for (int k = 0; k < count; ++k) c.SetChecked(first + k, (byte >> (from + k)) & 1);
}

std::uint8_t CollectBits(const DialogControls& c, int first, std::uint8_t keep, int from = 0, int count = 8)
{
    std::uint8_t b = keep;
    for (int k = 0; k < count; ++k) {
        const auto bit = static_cast<std::uint8_t>(1u << (from + k));
        b = static_cast<std::uint8_t>(c.Checked(first + k) ? (b | bit) : (b & ~bit));
    }
    return b;
}

template <std::size_t N>
bool TakeData(const ToolReply& r, std::size_t last, std::array<std::uint8_t, N>& out, std::size_t from = 1)
{
    if (!r.Good(RSP_DATA, DATA + last)) return false;
    for (std::size_t i = 0; i < N; ++i) out[i] = r.At(DATA + from + i);
    return true;
}

} // namespace

// ---- CRdbReader ----

void CRdbReader::SetFromBlock(const RdbParameterBlock& b)
{
    newNodeId = b.nodeId;
    mainController = (b.options & 0x80) != 0;
    for (int i = 0; i < 7; ++i) optionFlags[static_cast<std::size_t>(i)] = (b.options >> (6 - i)) & 1;
    k2OnLoss = (b.options2 & 1) != 0;
    for (std::size_t i = 0; i < 8; ++i) {
        readers[i] = (b.readers1to8 >> i) & 1;
        readers[8 + i] = (b.readers9to16 >> i) & 1;
    }
}

void CRdbReader::Load()
{
    const RdbParameterBlock& b = sheet_.Block();
    controls_.SetNumber(IDC_NEW_NODE, newNodeId);
    controls_.SetChecked(IDC_MAIN, mainController);
    for (std::size_t i = 0; i < RDB_READERS; ++i) controls_.SetChecked(IDC_READER_FIRST + static_cast<int>(i), readers[i]);
    for (std::size_t i = 0; i < optionFlags.size(); ++i)
        controls_.SetChecked(IDC_OPTION_FIRST + static_cast<int>(i), optionFlags[i]);
    controls_.SetChecked(IDC_K2_ON_LOSS, k2OnLoss);
    // The label and the gates follow the controller read last, not the one the page met first.
    controls_.SetLabel(IDC_FIRMWARE, "F/W Version: " + RdbFirmwareText(b.firmware));
    controls_.Disable(IDC_AUTO_GROUP);
    controls_.Enable(IDC_DI1_ALL, b.firmware >= 0x37);
    controls_.Enable(IDC_AUTO_RESET, b.firmware >= 0x38);
    controls_.Enable(IDC_K2_ON_LOSS, b.firmware >= 0x48);
}

bool CRdbReader::Store()
{
    static constexpr EditRange NODE[] = {{IDC_NEW_NODE, 1, 254}};
    if (!EditsInRange(controls_, Host(), NODE)) return false;
    newNodeId = LowByte(controls_, IDC_NEW_NODE);
    mainController = controls_.Checked(IDC_MAIN);
    for (std::size_t i = 0; i < RDB_READERS; ++i) readers[i] = controls_.Checked(IDC_READER_FIRST + static_cast<int>(i));
    for (std::size_t i = 0; i < optionFlags.size(); ++i)
        optionFlags[i] = controls_.Checked(IDC_OPTION_FIRST + static_cast<int>(i));
    k2OnLoss = controls_.Checked(IDC_K2_ON_LOSS);

    RdbParameterBlock& b = sheet_.Block();
    std::uint8_t options = mainController ? 0x80 : 0;
    for (int i = 0; i < 7; ++i)
        if (optionFlags[static_cast<std::size_t>(i)]) options = static_cast<std::uint8_t>(options | (1u << (6 - i)));
    b.options = options;
    // Bits 1..7 no box shows go back as read.
    b.options2 = static_cast<std::uint8_t>((b.options2 & 0xFE) | (k2OnLoss ? 1 : 0));
    b.readers1to8 = b.readers9to16 = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        if (readers[i]) b.readers1to8 = static_cast<std::uint8_t>(b.readers1to8 | (1u << i));
        if (readers[8 + i]) b.readers9to16 = static_cast<std::uint8_t>(b.readers9to16 | (1u << i));
    }
    return true;
}

void CRdbReader::OnClearRecords()
{
    const auto* d = reinterpret_cast<const std::uint8_t*>(CLEAR_RECORDS_DATA);
    const ToolReply r = sheet_.SendToController(Link(), CMD_CLEAR_RECORDS, {d, std::strlen(CLEAR_RECORDS_DATA)});
    if (!r.Good(RSP_ACK)) Host().ShowMessage(IDS_COMM_ERROR);
}

// ---- CRdbDoor ----

bool CRdbDoor::ApbShown() const
{
    const RdbParameterBlock& b = sheet_.Block();
    return b.ApbGated() && b.apbRead;
}

void CRdbDoor::Load()
{
    const RdbParameterBlock& b = sheet_.Block();
    for (int i = 0; i < 8; ++i) {
        controls_.SetNumber(IDC_DOOR_FIRST + i, b.doorNumber[static_cast<std::size_t>(i)]);
        controls_.SetNumber(IDC_DOOR9_FIRST + i, b.doorNumber[static_cast<std::size_t>(8 + i)]);
    }
    const bool apb = ApbShown();
    for (int id : {IDC_W1_DOOR, IDC_W2_DOOR, IDC_W1_IN, IDC_W2_OUT}) controls_.Enable(id, apb);
    if (!apb) return;
    controls_.SetNumber(IDC_W1_DOOR, b.doorBlock[0]);
    controls_.SetNumber(IDC_W2_DOOR, b.doorBlock[1]);
    controls_.SetChecked(IDC_W1_IN, b.doorBlock[4] & 0x80);
    controls_.SetChecked(IDC_W2_OUT, b.doorBlock[5] & 0x80);
    controls_.SetChecked(IDC_W1_ARMING, !(b.doorBlock[4] & APB_NOT_ARMING_SENSOR));
    controls_.SetChecked(IDC_W2_ARMING, !(b.doorBlock[5] & APB_NOT_ARMING_SENSOR));
}

bool CRdbDoor::Store()
{
    std::vector<EditRange> ranges;
    for (int i = 0; i < 8; ++i) ranges.push_back({IDC_DOOR_FIRST + i, 0, 255});
    for (int i = 0; i < 8; ++i) ranges.push_back({IDC_DOOR9_FIRST + i, 0, 255});
    const bool apb = ApbShown();
    if (apb) {
        ranges.push_back({IDC_W1_DOOR, 0, 255});
        ranges.push_back({IDC_W2_DOOR, 0, 255});
    }
    if (!EditsInRange(controls_, Host(), ranges)) return false;
    RdbParameterBlock& b = sheet_.Block();
    for (int i = 0; i < 8; ++i) {
        b.doorNumber[static_cast<std::size_t>(i)] = LowByte(controls_, IDC_DOOR_FIRST + i);
        b.doorNumber[static_cast<std::size_t>(8 + i)] = LowByte(controls_, IDC_DOOR9_FIRST + i);
    }
    if (!apb) return true;
    b.doorBlock[0] = LowByte(controls_, IDC_W1_DOOR);
    b.doorBlock[1] = LowByte(controls_, IDC_W2_DOOR);
    // Only the bits the boxes show change.
    constexpr std::uint8_t SHOWN = APB_IN_DOOR | APB_NOT_ARMING_SENSOR;
    auto flags = [&](std::uint8_t old, bool door, std::uint8_t doorBits, bool arming) {
        std::uint8_t v = static_cast<std::uint8_t>(old & ~SHOWN);
        if (door) v = static_cast<std::uint8_t>(v | doorBits);
        if (!arming) v = static_cast<std::uint8_t>(v | APB_NOT_ARMING_SENSOR);
        return v;
    };
    b.doorBlock[4] = flags(b.doorBlock[4], controls_.Checked(IDC_W1_IN), APB_IN_DOOR, controls_.Checked(IDC_W1_ARMING));
    b.doorBlock[5] = flags(b.doorBlock[5], controls_.Checked(IDC_W2_OUT), APB_OUT_DOOR, controls_.Checked(IDC_W2_ARMING));
    b.doorBlockSaved = true;
    return true;
}

// ---- CRdbHelp ----

bool CRdbHelp::Read()
{
    const ToolReply r = sheet_.SendToController(Link(), CMD_READ_HELP_CODES);
    if (!r.Good(RSP_DATA, DATA + RDB_CODES_LAST)) {
        Host().ShowMessage(IDS_COMM_ERROR);
        return false;
    }
    for (std::size_t i = 0; i < 4; ++i) {
        linkCodes[i] = r.Be16(DATA + 1 + 2 * i);
        helpCodes[i] = r.Be16(DATA + 9 + 2 * i);
    }
    sheet_.Block().helpLoaded = true;
    readPending = false;
    Load();
    return true;
}

void CRdbHelp::Load()
{
    for (int i = 0; i < 4; ++i) {
        controls_.SetNumber(IDC_LINK_CODE_FIRST + i, linkCodes[static_cast<std::size_t>(i)]);
        controls_.SetNumber(IDC_HELP_CODE_FIRST + i, helpCodes[static_cast<std::size_t>(i)]);
    }
}

bool CRdbHelp::Store()
{
    std::vector<EditRange> ranges;
    for (int i = 0; i < 4; ++i) ranges.push_back({IDC_LINK_CODE_FIRST + i, 0, CODE_MAX});
    for (int i = 0; i < 4; ++i) ranges.push_back({IDC_HELP_CODE_FIRST + i, 0, CODE_MAX});
    if (!EditsInRange(controls_, Host(), ranges)) return false;
    for (int i = 0; i < 4; ++i) {
        linkCodes[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(*controls_.Number(IDC_LINK_CODE_FIRST + i));
        helpCodes[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(*controls_.Number(IDC_HELP_CODE_FIRST + i));
    }
    return true;
}

// ---- CRdbRelay ----

void CRdbRelay::OnInitDialog()
{
    std::vector<std::string> items;
    for (int i = 1; i <= 16; ++i) items.push_back(Format("Reader %d", i));
    controls_.SetItems(IDC_RELAY_READER, items);
    currentReader = 0;
    controls_.SetValue(IDC_RELAY_READER, 0);
    for (int k = 0; k < 8; ++k) controls_.Disable(IDC_RELAY_BOX_FIRST + k);
    ReadWhenPending();
}

bool CRdbRelay::Read()
{
    bool good = true;
    for (std::uint8_t block = 0; block < 2; ++block) {
        const std::uint8_t data[] = {block};
        std::array<std::uint8_t, RELAY_LINK_BLOCK> part{};
        if (TakeData(sheet_.SendToController(Link(), CMD_RDB_READ_RELAY_LINKS, data), RDB_LINK_BLOCK_LAST, part)) {
            std::copy(part.begin(), part.end(), table.begin() + block * RELAY_LINK_BLOCK);
        } else {
            Host().ShowMessage(IDS_COMM_ERROR);
            good = false;
        }
    }
    if (sheet_.Block().PulsesGated()) {
        const ToolReply r = sheet_.SendToController(Link(), CMD_RDB_READ_PULSE_TIMES);
        if (!r.Good(RSP_DATA, DATA + RDB_PULSES_LAST)) {
            Host().ShowMessage(IDS_COMM_ERROR);
            ShowReader();
            return false;
        }
        for (std::size_t i = 0; i < pulseMs.size(); ++i) pulseMs[i] = r.Be16(DATA + 1 + 2 * i) * 10u;
        pulsesRead = true;
    }
    ShowReader();
    if (!good) return false;
    sheet_.Block().relayLoaded = true;
    readPending = false;
    Load();
    return true;
}

void CRdbRelay::ShowReader()
{
    const std::size_t at = 3u * currentReader;
    ShowBits(controls_, IDC_RELAY_BOX_FIRST, table[at]);
    ShowBits(controls_, IDC_EXK_FIRST, table[at + 1]);
    ShowBits(controls_, IDC_K_FIRST, table[at + 2], 4, 4);
}

void CRdbRelay::CollectReader()
{
    const std::size_t at = 3u * currentReader;
    table[at] = CollectBits(controls_, IDC_RELAY_BOX_FIRST, 0);
    table[at + 1] = CollectBits(controls_, IDC_EXK_FIRST, 0);
    // Bits 0..3 no box shows go back as read.
    table[at + 2] = CollectBits(controls_, IDC_K_FIRST, table[at + 2], 4, 4);
}

void CRdbRelay::OnSelendokReader()
{
    const int sel = controls_.Value(IDC_RELAY_READER);
    if (sel < 0 || sel >= static_cast<int>(RDB_READERS)) return;
    CollectReader();
    currentReader = static_cast<std::uint8_t>(sel);
    ShowReader();
}

void CRdbRelay::Load()
{
    for (int i = 0; i < 8; ++i) controls_.SetNumber(IDC_PULSE_FIRST + i, pulseMs[static_cast<std::size_t>(i)]);
    controls_.SetValue(IDC_RELAY_READER, currentReader);
    ShowReader();
}

bool CRdbRelay::Store()
{
    std::vector<EditRange> ranges;
    for (int i = 0; i < 8; ++i) ranges.push_back({IDC_PULSE_FIRST + i, 0, PULSE_MAX_MS});
    if (!EditsInRange(controls_, Host(), ranges)) return false;
    for (int i = 0; i < 8; ++i) {
        const auto v = static_cast<std::uint32_t>(*controls_.Number(IDC_PULSE_FIRST + i));
        if (v != pulseMs[static_cast<std::size_t>(i)]) pulsesTyped = true;
        pulseMs[static_cast<std::size_t>(i)] = v;
    }
    CollectReader();
    return true;
}

// ---- CRdbDailyAlm ----

void CRdbDailyAlm::OnInitDialog()
{
    std::vector<std::string> names;
    for (int d = 0; d < static_cast<int>(ALARM_DAYS); ++d) names.push_back(sheet_.Strings().Get(IDS_SUNDAY + d));
    controls_.SetItems(IDC_DAY, names);
    controls_.SetItems(IDC_ROW_PAGE, {"01-06", "07-12"});
    shownDay = rowPage = 0;
    controls_.SetValue(IDC_DAY, 0);
    controls_.SetValue(IDC_ROW_PAGE, 0);
    ReadWhenPending();
}

bool CRdbDailyAlm::Read()
{
    bool good = true;
    for (std::uint8_t day = 0; day < ALARM_DAYS; ++day) {
        const std::uint8_t data[] = {day, 1};
        std::array<std::uint8_t, ALARM_DAY_BLOCK_SIZE> wire{};
        if (TakeData(sheet_.SendToController(Link(), CMD_READ_ALARM_DAY, data), RDB_DAY_LAST, wire)) {
            days[day] = AlarmDayBlock::FromWire(wire);   // trigger times into host order
        } else {
            Host().ShowMessage(IDS_COMM_ERROR);
            good = false;
        }
    }
    ShowRows();
    if (!good) return false;
    sheet_.Block().dailyLoaded = true;
    readPending = false;
    return true;
}

void CRdbDailyAlm::ShowRows()
{
    const AlarmDayBlock& d = days[static_cast<std::size_t>(shownDay)];
    for (int r = 0; r < ALARM_ROWS; ++r) {
        const auto e = static_cast<std::size_t>(ALARM_ROWS * rowPage + r);
        controls_.SetValue(IDC_TIME_FIRST + r, d.triggerTime[e]);
        controls_.SetValue(IDC_SECONDS_FIRST + r, d.duration[e]);
        OnHScroll(IDC_TIME_FIRST + r);
        OnHScroll(IDC_SECONDS_FIRST + r);
        ShowBits(controls_, IDC_ROW_K_FIRST + 4 * r, d.outputSelection[e], 4, 4);
    }
}

void CRdbDailyAlm::CollectRows()
{
    AlarmDayBlock& d = days[static_cast<std::size_t>(shownDay)];
    for (int r = 0; r < ALARM_ROWS; ++r) {
        const auto e = static_cast<std::size_t>(ALARM_ROWS * rowPage + r);
        d.triggerTime[e] = static_cast<std::uint16_t>(std::clamp(controls_.Value(IDC_TIME_FIRST + r), 0, ALARM_MINUTES));
        d.duration[e] = static_cast<std::uint8_t>(std::clamp(controls_.Value(IDC_SECONDS_FIRST + r), 0, ALARM_MAX_DURATION));
        d.outputSelection[e] = CollectBits(controls_, IDC_ROW_K_FIRST + 4 * r, d.outputSelection[e], 4, 4);
    }
}

void CRdbDailyAlm::OnHScroll(int slider)
{
    const int v = controls_.Value(slider);
    if (slider >= IDC_TIME_FIRST && slider < IDC_TIME_FIRST + ALARM_ROWS)
        controls_.SetLabel(IDC_TIME_LABEL_FIRST + slider - IDC_TIME_FIRST, Format("%02d:%02d", v / 60, v % 60));
    else if (slider >= IDC_SECONDS_FIRST && slider < IDC_SECONDS_FIRST + ALARM_ROWS)
        controls_.SetLabel(IDC_SECONDS_LABEL_FIRST + slider - IDC_SECONDS_FIRST, Format("%03d", v));
}

void CRdbDailyAlm::OnSelendokDay()
{
    const int sel = controls_.Value(IDC_DAY);
    if (sel < 0 || sel >= static_cast<int>(ALARM_DAYS)) return;
    CollectRows();
    shownDay = sel;
    ShowRows();
}

void CRdbDailyAlm::OnSelendokPage()
{
    const int sel = controls_.Value(IDC_ROW_PAGE);
    if (sel < 0 || sel > 1) return;
    CollectRows();
    rowPage = sel;
    ShowRows();
}

void CRdbDailyAlm::Load()
{
    controls_.SetValue(IDC_DAY, shownDay);
    controls_.SetValue(IDC_ROW_PAGE, rowPage);
    ShowRows();
}

bool CRdbDailyAlm::Store()
{
    CollectRows();
    return true;
}

// ---- CRdbDIOpen ----

void CRdbDIOpen::OnInitDialog()
{
    controls_.SetItems(IDC_DI, {"DI 1", "DI 2", "DI 3", "DI 4"});
    shownInput = 0;
    controls_.SetValue(IDC_DI, 0);
    for (int k = 0; k < 8; ++k) {
        controls_.Disable(IDC_DI_RELAY_FIRST + k);
        controls_.Disable(IDC_DI_RELAY8_FIRST + k);
    }
    ReadWhenPending();
}

bool CRdbDIOpen::Read()
{
    DiLinkTable t{};
    if (!TakeData(sheet_.SendToController(Link(), CMD_RDB_READ_DI_LINKS), RDB_DI_LAST, t)) {
        Host().ShowMessage(IDS_COMM_ERROR);
        return false;
    }
    table = t;
    sheet_.Block().diLoaded = true;
    readPending = false;
    ShowInput();
    return true;
}

void CRdbDIOpen::ShowInput()
{
    const auto at = static_cast<std::size_t>(5 * shownInput);
    ShowBits(controls_, IDC_DI_READER_FIRST, table[at]);
    ShowBits(controls_, IDC_DI_READER9_FIRST, table[at + 1]);
    ShowBits(controls_, IDC_DI_K_FIRST, table[at + 2], 4, 4);
    ShowBits(controls_, IDC_DI_RELAY8_FIRST, table[at + 3]);
    ShowBits(controls_, IDC_DI_RELAY_FIRST, table[at + 4]);
    for (int k = 0; k < 4; ++k) {
        controls_.SetText(IDC_K_SECONDS_FIRST + k, Format("%03d", table[20 + static_cast<std::size_t>(k)]));
        controls_.Enable(IDC_K_SECONDS_FIRST + k, shownInput == 0);
    }
    controls_.SetText(IDC_PROMPT_SECONDS, Format("%03d", table[24]));
}

bool CRdbDIOpen::CollectInput()
{
    std::vector<EditRange> ranges;
    if (shownInput == 0)
        for (int k = 0; k < 4; ++k) ranges.push_back({IDC_K_SECONDS_FIRST + k, 0, 255});
    ranges.push_back({IDC_PROMPT_SECONDS, 0, 255});
    if (!EditsInRange(controls_, Host(), ranges)) return false;
    const auto at = static_cast<std::size_t>(5 * shownInput);
    table[at] = CollectBits(controls_, IDC_DI_READER_FIRST, table[at]);
    table[at + 1] = CollectBits(controls_, IDC_DI_READER9_FIRST, table[at + 1]);
    table[at + 2] = CollectBits(controls_, IDC_DI_K_FIRST, table[at + 2], 4, 4);
    table[at + 3] = CollectBits(controls_, IDC_DI_RELAY8_FIRST, table[at + 3]);
    table[at + 4] = CollectBits(controls_, IDC_DI_RELAY_FIRST, table[at + 4]);
    if (shownInput == 0)
        for (int k = 0; k < 4; ++k) table[20 + static_cast<std::size_t>(k)] = LowByte(controls_, IDC_K_SECONDS_FIRST + k);
    table[24] = LowByte(controls_, IDC_PROMPT_SECONDS);
    return true;
}

void CRdbDIOpen::OnSelendokInput()
{
    const int sel = controls_.Value(IDC_DI);
    if (sel < 0 || sel >= static_cast<int>(DI_INPUTS)) return;
    if (!CollectInput()) {
        controls_.SetValue(IDC_DI, shownInput);   // the input with the bad edit stays shown
        return;
    }
    shownInput = sel;
    ShowInput();
}

void CRdbDIOpen::Load()
{
    controls_.SetValue(IDC_DI, shownInput);
    ShowInput();
}

bool CRdbDIOpen::Store() { return CollectInput(); }

// ---- CRdbParking ----

void CRdbParking::OnInitDialog()
{
    const auto names = ParkingOutputNames();
    std::vector<std::string> items(names.begin(), names.end());
    controls_.SetItems(IDC_FULL, items);
    controls_.SetItems(IDC_EMPTY, items);
    ReadWhenPending();
}

bool CRdbParking::Read()
{
    const ToolReply r = sheet_.SendToController(Link(), CMD_RDB_READ_PARKING);
    if (!r.Good(RSP_DATA, DATA + RDB_PARKING_LAST)) {
        Host().ShowMessage(IDS_COMM_ERROR);
        return false;
    }
    totalSpaces = r.Be16(DATA + 1);
    carsInside = r.Be16(DATA + 3);
    fullOutput = r.At(DATA + 5);
    emptyOutput = r.At(DATA + 6);
    sheet_.Block().parkingLoaded = true;
    readPending = false;
    ShowParking();
    return true;
}

void CRdbParking::ShowParking()
{
    // A code the combo cannot show selects nothing and goes back as read.
    auto entry = [](std::uint8_t code) { return code < PARKING_OUTPUTS ? static_cast<int>(code) : -1; };
    controls_.SetValue(IDC_FULL, entry(fullOutput));
    controls_.SetValue(IDC_EMPTY, entry(emptyOutput));
    controls_.SetNumber(IDC_INSIDE, carsInside);
    controls_.SetNumber(IDC_TOTAL, totalSpaces);
}

void CRdbParking::OnSelendokFull()
{
    const int v = controls_.Value(IDC_FULL);
    if (v >= 0 && v < static_cast<int>(PARKING_OUTPUTS)) fullOutput = static_cast<std::uint8_t>(v);
}

void CRdbParking::OnSelendokEmpty()
{
    const int v = controls_.Value(IDC_EMPTY);
    if (v >= 0 && v < static_cast<int>(PARKING_OUTPUTS)) emptyOutput = static_cast<std::uint8_t>(v);
}

void CRdbParking::Load() { ShowParking(); }

bool CRdbParking::Store()
{
    static constexpr EditRange COUNTS[] = {{IDC_INSIDE, 0, PARKING_MAX}, {IDC_TOTAL, 0, PARKING_MAX}};
    if (!EditsInRange(controls_, Host(), COUNTS)) return false;
    carsInside = static_cast<std::uint32_t>(*controls_.Number(IDC_INSIDE));
    totalSpaces = static_cast<std::uint32_t>(*controls_.Number(IDC_TOTAL));
    OnSelendokFull();
    OnSelendokEmpty();
    return true;
}
