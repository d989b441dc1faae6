#pragma once
// McuPoll (dialog 1004): the network plan. The operator chooses the network form and, for
// each node number, whether it is polled, its controller type and whether it is reached over
// TCP/IP at which IPv4 address and port, eight nodes to a page. The dialog works on copies of
// the NodeTable while the ShareBlock's pollSuspend word holds polling off; OK writes them back
// under the link thread's acknowledged pause, tells the engine the plan changed (the kept
// TCP/IP connection is dropped), rewrites PollingNode.txt and tells the front-end window.
//
// pollSuspend gets its saved value back on every way out: OK, Cancel (also Escape and
// closing), and the logic's destructor. A row whose type combo shows no selection keeps its
// type. An address is four octets 0..255 ("" is 0.0.0.0), a port 0..9001: anything else is
// refused with the range message and the focus on that edit.

#include "server/settings/SettingsStrings.h"
#include "platform/Profile.h"
#include "server/app/AppEngine.h"
#include "server/settings/PollingNodeFile.h"
#include "server/dialogs/DialogLogic.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

inline constexpr int MCU_POLL_ROWS = 8;
inline constexpr int MCU_POLL_PAGES = 32;
inline constexpr int MCU_POLL_318E_PAGES = 8;   // nodes 0..63
inline constexpr std::uint32_t TCP_PORT_MAX = 9001;
inline constexpr std::int32_t TYPE_SHOWN_FOR_ZERO = 11;

// "10.0.0.7" of an address held first octet high.
std::string FormatAddress(std::uint32_t address);
// Four dot-separated octets 0..255, first octet high; "" is 0. Nullopt otherwise.
std::optional<std::uint32_t> ParseAddress(const std::string& text);

class McuPoll final : public DialogLogic {
public:
    // The engine must be started (its block mapped) for the dialog's life.
    McuPoll(RequestLink& link, DialogHost& host, AppEngine& engine, platform::Profile& profile,
            std::filesystem::path dataFolder);
    ~McuPoll() override;
    int DialogId() const override { return IDD_MCU_POLL; }

    void OnInitDialog();
    void ShowPage();
    // Takes the eight rows into the copies; false (nothing taken, the range message shown,
    // FocusControl set) when a port or an address is refused.
    bool SavePage();
    void OnSelchangeNetworkForm();
    void OnSelchangePage();
    // True when the dialog closes with IDOK.
    bool OnOK();
    void OnCancel();

    int Page() const { return page_; }
    std::int32_t Form() const { return form_; }
    // The control that is to take the focus after a refusal; -1 none.
    int FocusControl() const { return focus_; }
    const NodeInts& PollCopy() const { return poll_; }
    const NodeInts& TypeCopy() const { return types_; }

private:
    void ApplyRowRule();
    void RestoreSuspend();

    AppEngine& engine_;
    ShareBlock& share_;
    platform::Profile& profile_;
    std::filesystem::path dataFolder_;
    NodeInts poll_{};
    NodeInts types_{};
    NodeInts tcp_{};
    NodeInts ports_{};
    std::array<std::uint32_t, SHARE_NODES> addresses_{};
    std::int32_t form_ = 0;
    int page_ = 0;
    std::int32_t savedSuspend_ = 0;
    bool suspended_ = false;
    int focus_ = -1;
};

// ID_NETWORK_PLAN: the dialog over the engine's block; nothing when the engine is not started.
void RunNetworkPlan(AppEngine& engine, DialogHost& host, platform::Profile& profile,
                    const std::filesystem::path& dataFolder);
