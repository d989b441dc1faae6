#pragma once
// CDlgEdit624: the logic of dialog 1366, the parameter editor of one fingerprint reader
// (device kind with bit 0x10). The operator chooses a node (combo 1114, "XXX" = all: DID 255),
// reads it (3), edits its parameter block, option flags, help codes, record limit and error
// limit, writes them back (1297), clears its events (1298), and opens the timed-output
// schedule (1404) and the standby message (1451). Every command goes to the current node: the
// node number the reader reported at the last read. A good write appends the UpdateNode.txt
// line and posts UM_NODES_CHANGED (wParam 1).
//
// What the reader never gave is never written: a write needs a good read, whose values replace
// the start values (the password start values are only shown). A reported node number of 255
// fails the read, since every later command (the renumbering and "DELALL" among them) would
// reach every node on the line.

#include "server/tools/fingerprint/FingerprintStrings.h"
#include "server/engine/ShareBlock.h"
#include "server/road/LinkSleeper.h"
#include "server/dialogs/DialogLogic.h"
#include "server/tools/fingerprint/FpParameterBlock.h"
#include "server/tools/fingerprint/MailboxesOnlyGuard.h"
#include "server/dialogs/RequestRunner.h"
#include "server/tools/fingerprint/TemplateTransfer.h"

#include <array>
#include <cstdint>
#include <string>

inline constexpr int FP_LIMIT_VERSION = 37;      // record limit read and written
inline constexpr int FP_TEMPLATE_VERSION = 38;   // template buttons
inline constexpr int FP_OPTIONS_VERSION = 50;    // options read and written
inline constexpr int FP_STANDBY_VERSION = 70;    // standby message

// One option flag's check box: its byte (1..4), bit, control, and whether it shows the bit
// inverted.
struct FpFlagBox {
    int byte;
    int bit;
    int control;
    bool inverted;
};
extern const std::array<FpFlagBox, 19> FP_FLAG_BOXES;

// An edit's control, range and start value.
struct FpEdit {
    int control;
    long long min;
    long long max;
    long long start;
};
extern const std::array<FpEdit, 18> FP_EDITS;

class CDlgEdit624 final : public DialogLogic {
public:
    // `sleeper`: the pauses between the tries to open UpdateNode.txt and of the template
    // transfers (none: real ones, which end when the dialog's runner shuts down).
    CDlgEdit624(RequestLink& link, DialogHost& host, ShareBlock& share, std::string dataFolder,
                LinkSleeper* sleeper = nullptr);
    int DialogId() const override { return IDD_EDIT_624; }

    void OnInitDialog();
    void OnRead();
    void OnWrite();
    void OnClearRecords();
    void OnTimedDevice();
    void OnStandbyMessage();
    // The template transfers of the current node's reader type (CDlgEdit624Templates.cpp):
    // the file is chosen through the host, the transfer runs over the link.
    void OnDownloadTemplates();
    void OnUploadTemplates();
    void OnDeleteTemplates();
    // The engine's mailboxes-only flag for the transfers (may be empty).
    void SetTemplateServices(MailboxesOnlyGuard::Switch mailboxesOnly);
    // The transfers' bar and status line as they run; the last status line stays in 1432.
    BarProgress& Progress() { return progress_; }
    void ShowParameters();

    std::uint8_t CurrentNode() const { return currentNode_; }
    int FirmwareVersion() const { return firmwareVersion_; }
    ToolRequester Requester() const;
    ShareBlock& Share() const { return share_; }

private:
    // The edits into the values (range checked), false with the range message when one is out.
    bool TakeEdits();
    void PutEdits();
    bool ReadFails(bool good);
    // The current node's template module, the range and scope taken from the controls; false
    // (with its message) when the edits are out of range or the type has no module.
    bool TakeTemplateScope(TemplateModule& module, TemplateScope& scope);

    ShareBlock& share_;
    std::string dataFolder_;
    JobSleeper jobSleeper_;   // its waits end with the dialog
    LinkSleeper& sleeper_;
    int templateCount_ = 0;
    MailboxesOnlyGuard::Switch mailboxesOnly_;
    BarProgress progress_;
    int firmwareVersion_ = 0;
    std::uint8_t currentNode_ = 1;
    std::uint8_t flags4_ = 0;
    std::uint8_t option5_ = 0;
    std::uint8_t errorLimit_ = 3;
    std::uint16_t recordLimit_ = 0;
    std::array<std::uint16_t, 4> helpCodes_{7306, 4851, 6092, 8264};
    FpParameterBlock block_;
    std::uint8_t newNode_ = 1;
    int doorOpenEdit_ = 1;
    int alarmOutput_ = 1, openTimeout_ = 1, armingDelay_ = 1, alarmDelay_ = 1;
    std::uint32_t editPassword_ = 580917;
    std::uint16_t armingPassword_ = 0;
    std::uint16_t capacity_ = 720;
    std::uint8_t door_ = 1;
    int userFrom_ = 1, userTo_ = 20;
    int radioReader_ = 0, radioPassword_ = 0, radioTerminal_ = -1, radioScope_ = 0;
};
