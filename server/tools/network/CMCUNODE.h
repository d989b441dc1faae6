#pragma once
// CMCUNODE (dialog 1017, "318 站號及週邊設定"): one 318 of the ChannelList, its own configuration
// (McuNodeConfig), its clock, its scanning, sequence program and kept messages, and the
// downloads of its two programs (CMCUNODEDownload.cpp). Every request is direct, to the chosen
// 318's channel number.
//
// Until the chosen 318's configuration was read in full ("站號寫入" would otherwise write bytes
// no reply gave: a hidden nibble never read, or another 318's configuration), button 1 is
// disabled and the configuration edits are greyed, empty and not range-checked; time sync
// still works. With no 318 listed every sending control is disabled and nothing is sent.

#include "platform/Clock.h"
#include "server/road/LinkSleeper.h"
#include "server/dialogs/BarProgress.h"
#include "server/dialogs/ChannelTypeNames.h"
#include "server/dialogs/DialogLogic.h"
#include "server/tools/network/McuNodeConfig.h"
#include "server/tools/network/McuProgramFile.h"
#include "server/tools/network/NetworkStrings.h"
#include "server/dialogs/ToolRequest.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CMCUNODE final : public DialogLogic {
public:
    CMCUNODE(RequestLink& link, DialogHost& host, std::vector<std::uint8_t> channelList, const platform::Clock& clock,
             LinkSleeper& sleeper);
    int DialogId() const override { return IDD_MCU_NODE; }

    // Combos filled, the last 318 chosen, its configuration and clock read.
    void OnInitDialog();
    // Combo 1114's selection ended (its value is the entry).
    void OnSelchange318();
    bool ReadConfig();
    bool ReadClock();
    void OnOK();
    void OnTimeSync();
    void OnStartScan();
    void OnStopScan();
    void OnStopSequence();
    void OnClearMessages();

    // The downloads (CMCUNODEDownload.cpp).
    void OnDownloadScanProgram();
    void OnDownloadSequenceProgram();
    // The preparing command acknowledged, then up to 5 readiness queries 200 ms apart.
    bool SendAndWaitReady(std::uint8_t node, std::uint8_t prepare);
    // Every block written and confirmed (5 attempts each, 50 ms after a failed one); shows
    // 10007 itself on failure.
    bool DownloadProgram(std::uint8_t writeCommand, std::uint8_t node, const McuProgramFile& program);

    std::optional<std::uint8_t> Chosen318() const { return chosen318_; }
    const std::string& ProgramPath() const { return programPath_; }
    // The bar 1304 of the downloads.
    BarProgress& Progress() { return progress_; }

private:
    struct ProgramKind;
    void Download(const ProgramKind& kind);
    void ShowConfig();
    ToolReply Send(std::uint8_t cmd, std::span<const std::uint8_t> data = {}) const;
    bool TakeFields(bool withConfig);

    const platform::Clock& clock_;
    LinkSleeper& sleeper_;
    Mcu318Choices choices_;
    std::optional<std::uint8_t> chosen318_;
    std::optional<McuNodeConfig> config_;   // the chosen 318's last good read
    std::string programPath_;
    BarProgress progress_;
};
