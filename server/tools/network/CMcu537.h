#pragma once
// CMcu537 (dialog 1014): the reader tables of the network controllers (318) 0..63, the kind of
// readers behind each and the node numbers of the readers behind it, sixteen entries to a
// page. It sends nothing to any controller and works on copies; its caller copies the tables
// in and, on OK, back (Run537ENodesOn318, under the link thread's acknowledged pause).
//
// An entry is a node number 0..254 (empty is 0): 255 would address every reader behind the
// 318, and a larger number would store its low byte, another reader. Anything else is
// refused with the range message, the focus on that edit, and the page, 318 or OK does not
// change. A kind above 3 (no selection in the combo) is kept.

#include "server/tools/network/NetworkStrings.h"
#include "server/app/AppEngine.h"
#include "server/engine/ShareBlock.h"
#include "server/dialogs/DialogLogic.h"

#include <array>
#include <cstdint>
#include <functional>

inline constexpr int MCU537_ENTRIES = 16;
inline constexpr int MCU537_PAGES = 16;
inline constexpr int MCU537_CONTROLLERS = 64;   // 318 nodes 0..63
inline constexpr std::uint8_t MCU537_ENTRY_MAX = 254;

using ReaderKinds = std::array<std::uint8_t, SHARE_NODES>;
using SubNodeTable = std::array<std::uint8_t, SHARE_NODES * SHARE_SUB_NODES>;

class CMcu537 final : public DialogLogic {
public:
    // OK's last step: the tables taken back; false keeps the dialog open with its copies.
    using Commit = std::function<bool(const CMcu537&)>;

    CMcu537(RequestLink& link, DialogHost& host) : DialogLogic(link, host) {}
    int DialogId() const override { return IDD_MCU_537; }

    ReaderKinds& Kinds() { return kinds_; }
    const ReaderKinds& Kinds() const { return kinds_; }
    SubNodeTable& SubNodes() { return sub_; }
    const SubNodeTable& SubNodes() const { return sub_; }
    void SetCommit(Commit commit) { commit_ = std::move(commit); }

    void OnInitDialog();
    void ShowPage();
    // False (nothing taken, the range message shown, FocusControl set) when an entry is refused.
    bool SavePage();
    void OnSelchange318();
    void OnSelchangeRange();
    void OnSelchangeKind();
    void OnReset();
    // True when the dialog closes with OK.
    bool OnOK();

    int Page() const { return page_; }
    int Controller() const { return controller_; }
    int FocusControl() const { return focus_; }

private:
    void ShowKind();

    int page_ = 0;
    int controller_ = MCU537_CONTROLLERS - 1;
    ReaderKinds kinds_{};
    SubNodeTable sub_{};
    Commit commit_;
    int focus_ = -1;
};

// ID_537E_NODES_ON_318: the tables of the engine's block into the dialog and, on its OK, back
// under the link thread's acknowledged pause (not paused in time: a message, the dialog stays
// open). Nothing when the engine is not started.
void Run537ENodesOn318(AppEngine& engine, DialogHost& host);
