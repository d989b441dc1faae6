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
