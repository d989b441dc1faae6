#pragma once
// CMcuDDC (dialog 1021, "318 I/O 編輯"): the 256 I/O points of one 318 of the ChannelList, read
// and written one at a time, saved to a .mio file and loaded back. Every request is direct, to
// the chosen 318's channel number. The dialog stops a 318's scanning when it is chosen in the
// combo (not when the dialog opens) and around each single write, and starts it again after
// each single write, when another 318 is chosen and once when the dialog closes.
//
// Every set of edit 1141 by the dialog reads the point (SetPoint), even to the same text. A
// save keeps the old file until all 256 points were read; a load reads the file whole before
// the first request. With no 318 listed nothing is sent.

#include "server/road/LinkSleeper.h"
#include "server/dialogs/BarProgress.h"
#include "server/dialogs/ChannelTypeNames.h"
#include "server/dialogs/DialogLogic.h"
#include "server/tools/network/IoPointRecord.h"
#include "server/tools/network/NetworkStrings.h"
#include "server/dialogs/ToolRequest.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace mcuddc {
inline constexpr int IDC_318 = 1114;
inline constexpr int IDC_KIND = 1118;
inline constexpr int IDC_SPIN = 1169;
inline constexpr int IDC_POINT = 1141;
inline constexpr int IDC_NAME = 1168;
inline constexpr int IDC_RUN_HOURS = 1170;
inline constexpr int IDC_MAINTENANCE_HOURS = 1171;
inline constexpr int IDC_RUN_COUNT = 1167;
inline constexpr int IDC_MAINTENANCE_COUNT = 1174;
inline constexpr int IDC_MIN_RUN_SECONDS = 1175;
inline constexpr int IDC_MIN_STOP_SECONDS = 1176;
inline constexpr int IDC_MANUAL = 1163;
inline constexpr int IDC_AUTO = 1164;
inline constexpr int IDC_ON = 1165;
inline constexpr int IDC_OFF = 1166;
inline constexpr int IDC_MESSAGE_YES = 1172;
inline constexpr int IDC_MESSAGE_NO = 1173;
inline constexpr int IDC_DELAY_YES = 1180;
inline constexpr int IDC_DELAY_NO = 1179;
inline constexpr int IDC_DOWNLOAD = 1178;
inline constexpr int IDC_WRITE = 1139;
inline constexpr int IDC_SAVE = 1177;
inline constexpr int IDC_LEAVE = 2;
inline constexpr int IDC_PROGRESS = 1304;
} // namespace mcuddc

class CMcuDDC final : public DialogLogic {
public:
    CMcuDDC(RequestLink& link, DialogHost& host, std::vector<std::uint8_t> channelList, LinkSleeper& sleeper);
    int DialogId() const override { return IDD_MCU_DDC; }

    // The combos filled, the last 318 chosen, point 0 read (its scanning left running).
    void OnInitDialog();
    // Edit 1141 := v, which reads that point.
    void SetPoint(int v);
    // Edit 1141 changed (typed, or set by the dialog).
    void OnPointChange();
    // Combo 1114's selection ended (its value is the entry).
    void OnMcuChange();
    bool ReadPoint(std::uint8_t node, std::uint8_t point);
    void OnWrite();
    void OnSaveFile();
    void OnDownload();
    // Start scanning to the chosen 318, once however the dialog closes.
    void DestroyWindow();
    bool Destroyed() const { return destroyed_; }

    std::optional<std::uint8_t> Chosen318() const;
    BarProgress& Progress() { return progress_; }

private:
    ToolReply Send(std::uint8_t node, std::uint8_t cmd, std::span<const std::uint8_t> data = {}) const;
    void Show(const IoPointRecord& r);

    LinkSleeper& sleeper_;
    Mcu318Choices choices_;
    int chosenEntry_ = 100;         // above 63: none chosen yet
    std::uint8_t kindRead_ = 0;     // written back when the combo cannot show it
    bool destroyed_ = false;
    BarProgress progress_;
};
