#include "server/tools/fingerprint/CDlgEdit624.h"

#include "protocol/CommandCodes.h"
#include "server/dialogs/AppendUpdateNodeLine.h"
#include "server/tools/fingerprint/CDlgReadyMsg.h"
#include "server/tools/fingerprint/CEdit624Alarm.h"
#include "server/dialogs/PostNodesChanged.h"
#include "server/dialogs/ToolStrings.h"

#include <cstdio>

const std::array<FpFlagBox, 19> FP_FLAG_BOXES = {{
    {1, 0, 1399, true},  {1, 1, 1387, false}, {1, 2, 1286, false}, {1, 3, 1287, false},
    {1, 4, 1386, false}, {1, 5, 1284, false}, {1, 6, 1409, false}, {1, 7, 1285, false},
    {2, 0, 1389, false}, {2, 1, 1390, false}, {2, 2, 1383, true},  {2, 3, 1384, false},
    {2, 4, 1388, false}, {2, 5, 1391, false}, {2, 6, 1408, false}, {2, 7, 1385, false},
    {3, 0, 1410, false}, {4, 2, 1288, false}, {4, 5, 1407, false},
}};

const std::array<FpEdit, 18> FP_EDITS = {{
    {IDC_624_NEW_NODE, 1, 254, 1},
    {IDC_624_DOOR_OPEN, 0, 999, 1},
    {IDC_624_ALARM_OUTPUT, 0, 600, 1},
    {IDC_624_OPEN_TIMEOUT, 0, 600, 1},
    {IDC_624_ARMING_DELAY, 0, 600, 1},
    {IDC_624_ALARM_DELAY, 0, 600, 1},
    {IDC_624_EDIT_PASSWORD, 1, 999999, 580917},
    {IDC_624_ARMING_PASSWORD, 0, 9999, 0},
    {IDC_624_CAPACITY, 0, 9000, 720},
    {IDC_624_DOOR, 1, 255, 1},
    {IDC_624_HELP_CODE1, 0, 9999, 7306},
    {IDC_624_HELP_CODE1 + 1, 0, 9999, 4851},
    {IDC_624_HELP_CODE1 + 2, 0, 9999, 6092},
    {IDC_624_HELP_CODE1 + 3, 0, 9999, 8264},
    {IDC_624_RECORD_LIMIT, 0, 11000, 0},
    {IDC_624_ERROR_LIMIT, 0, 10, 3},
    {IDC_624_USER_FROM, 0, 9999, 1},
    {IDC_624_USER_TO, 0, 9999, 20},
}};

namespace {

constexpr int READ_BUTTONS[] = {IDC_624_WRITE, IDC_624_CLEAR, IDC_624_TIMED};
constexpr int TEMPLATE_BUTTONS[] = {IDC_624_UPLOAD, IDC_624_DOWNLOAD, IDC_624_DELETE};
constexpr int OPTION_CONTROLS[] = {IDC_624_ERRORS_LABEL, IDC_624_ERROR_LIMIT, IDC_624_READER_GROUP,
                                   IDC_624_READER_WG, IDC_624_READER_ABA};
constexpr std::size_t HELP_REPLY_LAST = 19;
constexpr std::size_t LIMIT_REPLY_LAST = 5;
constexpr std::size_t OPTIONS_REPLY_LAST = 6;
constexpr std::uint8_t ALL_NODES = 255;
constexpr std::uint8_t DELALL[] = {'D', 'E', 'L', 'A', 'L', 'L'};

std::uint8_t& FlagByte(int byte, std::uint8_t& f1, std::uint8_t& f2, std::uint8_t& f3, std::uint8_t& f4)
{
    return byte == 1 ? f1 : byte == 2 ? f2 : byte == 3 ? f3 : f4;
}

void SetRadio(DialogControls& c, int first, int count, int index)
{
    for (int i = 0; i < count; ++i) c.SetChecked(first + i, i == index);
}

int RadioIndex(const DialogControls& c, int first, int count)
{
    for (int i = 0; i < count; ++i)
        if (c.Checked(first + i)) return i;
    return -1;
}

} // namespace

CDlgEdit624::CDlgEdit624(RequestLink& link, DialogHost& host, ShareBlock& share, std::string dataFolder,
                         LinkSleeper* sleeper)
    : DialogLogic(link, host), share_(share), dataFolder_(std::move(dataFolder)),
      sleeper_(sleeper ? *sleeper : jobSleeper_)
{
    block_.door = 1;
}

ToolRequester CDlgEdit624::Requester() const
{
    return ToolRequester::ForShare(Link(), share_);
}

void CDlgEdit624::OnInitDialog()
{
    for (int id : {IDC_624_WRITE, IDC_624_CLEAR, IDC_624_TIMED, IDC_624_UPLOAD, IDC_624_DOWNLOAD, IDC_624_DELETE,
                   IDC_624_STANDBY})
        controls_.Disable(id);
    controls_.SetLabel(IDC_624_VERSION, "F/W Version: X.XX");
    controls_.SetLabel(IDC_624_STATUS, "");
    std::vector<std::string> nodes{"XXX"};
    for (int i = 1; i <= 254; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "%03d", i);
        nodes.emplace_back(name);
    }
    controls_.SetItems(IDC_624_NODE_CHOICE, std::move(nodes));
    controls_.SetValue(IDC_624_NODE_CHOICE, 1);
    currentNode_ = 1;
    PutEdits();
    SetRadio(controls_, IDC_624_READER_WG, 2, radioReader_);
    SetRadio(controls_, IDC_624_PASSWORD_NUMBER, 2, radioPassword_);
    SetRadio(controls_, IDC_624_TERMINAL_FIRST, 4, radioTerminal_);
    SetRadio(controls_, IDC_624_SCOPE_SINGLE, 2, radioScope_);
}

bool CDlgEdit624::ReadFails(bool good)
{
    if (good) return false;
    Host().ShowMessage(IDS_COMM_ERROR);
    for (int id : READ_BUTTONS) controls_.Disable(id);
    return true;
}

void CDlgEdit624::OnRead()
{
    for (int id : {IDC_624_WRITE, IDC_624_CLEAR, IDC_624_TIMED, IDC_624_UPLOAD, IDC_624_DOWNLOAD, IDC_624_DELETE})
        controls_.Disable(id);
    const int index = controls_.Value(IDC_624_NODE_CHOICE);
    const std::uint8_t did = index >= 1 && index <= 254 ? static_cast<std::uint8_t>(index) : ALL_NODES;
    const ToolRequester req = Requester();
    const std::uint8_t zero[] = {0};
    FpParameterBlock block;
    // A reader reporting 255 would make every later command reach every node on the line.
    if (!FpParameterBlock::FromReply(req.Send(did, CMD_READ_PARAMETERS, zero), block) || block.node == ALL_NODES) {
        Host().ShowMessage(IDS_COMM_ERROR);
        return;
    }
    if (!(block.kind & FP_KIND_BIT)) {
        Host().ShowMessage(IDS_WRONG_MODEL);
        return;
    }
    // Step 4: the block is taken.
    for (int id : READ_BUTTONS) controls_.Enable(id);
    block_ = block;
    newNode_ = block.node;
    currentNode_ = block.node;
    door_ = block.door;
    doorOpenEdit_ = DecodeDoorOpen(block.doorOpen);
    alarmOutput_ = block.alarmOutput / 100;
    armingDelay_ = block.armingDelay / 100;
    alarmDelay_ = block.alarmDelay / 100;
    openTimeout_ = block.doorOpenTimeout / 100;
    armingPassword_ = block.armingPassword;
    editPassword_ = block.editPassword;
    capacity_ = block.templateCapacity;
    firmwareVersion_ = block.version;

    const ToolReply help = req.Send(currentNode_, CMD_READ_HELP_CODES);
    if (ReadFails(help.Good(RSP_DATA, HELP_REPLY_LAST))) return;
    for (int i = 0; i < 4; ++i) helpCodes_[i] = help.Be16(12 + 2 * static_cast<std::size_t>(i));

    const bool templates = firmwareVersion_ > FP_LIMIT_VERSION;
    for (int id : TEMPLATE_BUTTONS) controls_.Enable(id, templates);

    if (firmwareVersion_ >= FP_LIMIT_VERSION) {
        controls_.Enable(IDC_624_LIMIT_LABEL);
        controls_.Enable(IDC_624_RECORD_LIMIT);
        const ToolReply limit = req.Send(currentNode_, CMD_FP_READ_RECORD_LIMIT);
        if (ReadFails(limit.Good(RSP_DATA, LIMIT_REPLY_LAST))) return;
        recordLimit_ = limit.Be16(4);
    } else {
        controls_.Disable(IDC_624_LIMIT_LABEL);
        controls_.Disable(IDC_624_RECORD_LIMIT);
    }

    const bool options = firmwareVersion_ >= FP_OPTIONS_VERSION;
    for (int id : OPTION_CONTROLS) controls_.Enable(id, options);
    if (options) {
        const ToolReply opt = req.Send(currentNode_, CMD_FP_READ_OPTIONS);
        if (ReadFails(opt.Good(RSP_DATA, OPTIONS_REPLY_LAST))) return;
        errorLimit_ = opt.At(4);
        flags4_ = opt.At(5);
        option5_ = opt.At(6);
    }

    controls_.Enable(IDC_624_STANDBY, firmwareVersion_ >= FP_STANDBY_VERSION);
    ShowParameters();
}

void CDlgEdit624::PutEdits()
{
    const long long values[] = {newNode_,     doorOpenEdit_,  alarmOutput_,   openTimeout_,   armingDelay_,
                                alarmDelay_,  editPassword_,  armingPassword_, capacity_,     door_,
                                helpCodes_[0], helpCodes_[1], helpCodes_[2],  helpCodes_[3], recordLimit_,
                                errorLimit_,  userFrom_,      userTo_};
    for (std::size_t i = 0; i < FP_EDITS.size(); ++i) controls_.SetNumber(FP_EDITS[i].control, values[i]);
}

bool CDlgEdit624::TakeEdits()
{
    long long v[FP_EDITS.size()];
    for (std::size_t i = 0; i < FP_EDITS.size(); ++i) {
        const FpEdit& e = FP_EDITS[i];
        const auto n = controls_.Number(e.control);
        if (!n || *n < e.min || *n > e.max) {
            Host().ShowMessage(IDS_INT_RANGE, {std::to_string(e.min), std::to_string(e.max)});
            return false;
        }
        v[i] = *n;
    }
    newNode_ = static_cast<std::uint8_t>(v[0]);
    doorOpenEdit_ = static_cast<int>(v[1]);
    alarmOutput_ = static_cast<int>(v[2]);
    openTimeout_ = static_cast<int>(v[3]);
    armingDelay_ = static_cast<int>(v[4]);
    alarmDelay_ = static_cast<int>(v[5]);
    editPassword_ = static_cast<std::uint32_t>(v[6]);
    armingPassword_ = static_cast<std::uint16_t>(v[7]);
    capacity_ = static_cast<std::uint16_t>(v[8]);
    door_ = static_cast<std::uint8_t>(v[9]);
    for (int i = 0; i < 4; ++i) helpCodes_[i] = static_cast<std::uint16_t>(v[10 + i]);
    recordLimit_ = static_cast<std::uint16_t>(v[14]);
    errorLimit_ = static_cast<std::uint8_t>(v[15]);
    userFrom_ = static_cast<int>(v[16]);
    userTo_ = static_cast<int>(v[17]);
    return true;
}

void CDlgEdit624::ShowParameters()
{
    radioReader_ = flags4_ & 0x01;
    radioPassword_ = (flags4_ >> 1) & 0x01;
    radioTerminal_ = (flags4_ >> 3) & 0x03;
    PutEdits();
    SetRadio(controls_, IDC_624_READER_WG, 2, radioReader_);
    SetRadio(controls_, IDC_624_PASSWORD_NUMBER, 2, radioPassword_);
    SetRadio(controls_, IDC_624_TERMINAL_FIRST, 4, radioTerminal_);
    for (const FpFlagBox& box : FP_FLAG_BOXES) {
        std::uint8_t f3 = block_.flags3;
        const std::uint8_t byte = FlagByte(box.byte, block_.flags1, block_.flags2, f3, flags4_);
        const bool bit = (byte >> box.bit) & 1;
        controls_.SetChecked(box.control, bit != box.inverted);
    }
    char label[32];
    std::snprintf(label, sizeof label, "F/W Version: %d.%d", firmwareVersion_ / 16, firmwareVersion_ % 16);
    controls_.SetLabel(IDC_624_VERSION, label);
}

void CDlgEdit624::OnWrite()
{
    if (!TakeEdits()) return;
    radioReader_ = RadioIndex(controls_, IDC_624_READER_WG, 2);
    radioPassword_ = RadioIndex(controls_, IDC_624_PASSWORD_NUMBER, 2);
    radioTerminal_ = RadioIndex(controls_, IDC_624_TERMINAL_FIRST, 4);
    radioScope_ = RadioIndex(controls_, IDC_624_SCOPE_SINGLE, 2);

    // Flags 1, 2 and 4 from 0; flags 3 keeps its bits 1 and 2.
    std::uint8_t f1 = 0, f2 = 0, f3 = block_.flags3 & 0x06, f4 = 0;
    if (radioReader_ > 0) f4 |= 0x01;
    if (radioPassword_ > 0) f4 |= 0x02;
    if (radioTerminal_ > 0) f4 |= static_cast<std::uint8_t>(radioTerminal_ << 3);
    for (const FpFlagBox& box : FP_FLAG_BOXES) {
        if (controls_.Checked(box.control) != box.inverted)
            FlagByte(box.byte, f1, f2, f3, f4) |= static_cast<std::uint8_t>(1u << box.bit);
    }
    flags4_ = f4;
    FpParameterBlock out = block_;
    out.flags1 = f1;
    out.flags2 = f2;
    out.flags3 = f3;
    out.door = door_;
    out.doorOpen = EncodeDoorOpen(doorOpenEdit_);
    out.alarmOutput = static_cast<std::uint16_t>(alarmOutput_ * 100);
    out.armingDelay = static_cast<std::uint16_t>(armingDelay_ * 100);
    out.alarmDelay = static_cast<std::uint16_t>(alarmDelay_ * 100);
    out.doorOpenTimeout = static_cast<std::uint16_t>(openTimeout_ * 100);
    out.armingPassword = armingPassword_;
    out.editPassword = editPassword_;
    out.templateCapacity = capacity_;

    const ToolRequester req = Requester();
    // Eight zero bytes in place of the linkage codes: every write sets them to 0.
    std::vector<std::uint8_t> help(8, 0);
    for (std::uint16_t code : helpCodes_) {
        help.push_back(static_cast<std::uint8_t>(code >> 8));
        help.push_back(static_cast<std::uint8_t>(code));
    }
    auto fails = [&](const ToolReply& r) {
        if (r.Good(RSP_ACK)) return false;
        Host().ShowMessage(IDS_COMM_ERROR);
        return true;
    };
    if (fails(req.Send(currentNode_, CMD_WRITE_HELP_CODES, help))) return;
    if (firmwareVersion_ >= FP_LIMIT_VERSION) {
        const std::uint8_t limit[] = {static_cast<std::uint8_t>(recordLimit_ >> 8),
                                      static_cast<std::uint8_t>(recordLimit_)};
        if (fails(req.Send(currentNode_, CMD_FP_WRITE_RECORD_LIMIT, limit))) return;
    }
    if (firmwareVersion_ >= FP_OPTIONS_VERSION) {
        const std::uint8_t options[] = {errorLimit_, flags4_, option5_};
        if (fails(req.Send(currentNode_, CMD_FP_WRITE_OPTIONS, options))) return;
    }
    if (fails(req.Send(currentNode_, CMD_FP_WRITE_PARAMETERS, out.WriteData(newNode_)))) return;
    block_ = out;

    for (int id : {IDC_624_WRITE, IDC_624_CLEAR, IDC_624_TIMED, IDC_624_UPLOAD, IDC_624_DOWNLOAD, IDC_624_DELETE,
                   IDC_624_STANDBY})
        controls_.Disable(id);
    if (newNode_ != currentNode_) ShareStore(share_.pollNode[currentNode_], 0);
    if (!AppendUpdateNodeLine(dataFolder_, currentNode_, newNode_,
                              [this](std::chrono::milliseconds d) { sleeper_.Sleep(d); })) {
        Host().ShowMessage(IDS_CANNOT_WRITE_FILE, {UpdateNodePath(dataFolder_).string()});
        return;   // no notice: wParam 1 says the line is there
    }
    PostNodesChanged(NODES_CHANGED_PARAMETERS);
}

void CDlgEdit624::OnClearRecords()
{
    if (!Requester().Send(currentNode_, CMD_CLEAR_RECORDS, DELALL).Good(RSP_ACK)) Host().ShowMessage(IDS_COMM_ERROR);
}

void CDlgEdit624::OnTimedDevice()
{
    CEdit624Alarm alarm(Link(), Host(), share_);
    alarm.SetNode(currentNode_);
    Host().RunDialog(alarm);
}

void CDlgEdit624::OnStandbyMessage()
{
    const ToolRequester req = Requester();
    const ToolReply r = req.Send(currentNode_, CMD_FP_READ_STANDBY_TEXT);
    if (!r.Good(RSP_DATA, STANDBY_REPLY_LAST)) {
        Host().ShowMessage(IDS_COMM_ERROR);
        return;
    }
    CDlgReadyMsg ready(Link(), Host());
    ready.SetLines(StandbyLineFromReply(r, 4), StandbyLineFromReply(r, 20));
    if (!Host().RunDialog(ready)) return;
    if (req.Send(currentNode_, CMD_FP_WRITE_STANDBY_TEXT, ready.WireData()).Good(RSP_ACK))
        Host().Beep();
    else
        Host().ShowMessage(IDS_COMM_ERROR);
}
