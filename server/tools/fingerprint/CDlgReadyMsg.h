#pragma once
// CDlgReadyMsg: the logic of dialog 1372, the two 16-byte lines a reader shows while it waits
// (edits 1452 and 1453). The lines are CP950 bytes: the reader's bytes up to the first NUL are
// shown, and a line left unchanged goes back as read; an edited line is taken as CP950 (a
// character CP950 lacks is refused) and at most 17 characters. On the wire each line is cut at
// 16 bytes without splitting a double-byte character and padded with blanks (0x20). Reading
// and writing belong to the opener (CDlgEdit624::OnStandbyMessage).

#include "server/tools/fingerprint/FingerprintStrings.h"
#include "server/dialogs/DialogLogic.h"
#include "server/dialogs/ToolRequest.h"

#include <cstddef>
#include <string>
#include <vector>

inline constexpr std::size_t STANDBY_LINE_BYTES = 16;
inline constexpr std::size_t STANDBY_LINE_CHARS = 17;
inline constexpr std::size_t STANDBY_REPLY_LAST = 35;

// The line of 16 bytes at direct position `first` of a standby reply, up to its first NUL.
std::string StandbyLineFromReply(const ToolReply& r, std::size_t first);
// A line's 16 wire bytes: cut without splitting a double-byte character, blanks after.
std::string StandbyWireLine(const std::string& cp950);

class CDlgReadyMsg final : public DialogLogic {
public:
    CDlgReadyMsg(RequestLink& link, DialogHost& host) : DialogLogic(link, host) {}
    int DialogId() const override { return IDD_READY_MSG; }

    // The lines as the reader gave them (CP950 bytes).
    void SetLines(std::string line1, std::string line2);
    void OnInitDialog();
    // Takes the edits; false (the dialog stays) when one holds a character CP950 lacks.
    bool OnOK();

    const std::string& Line(int i) const { return lines_[i]; }
    // The 32 bytes of CMD_FP_WRITE_STANDBY_TEXT.
    std::vector<std::uint8_t> WireData() const;

private:
    std::string lines_[2];
    std::string shown_[2];   // the edits' texts as OnInitDialog put them
};
