#pragma once
// CNodeOnline (dialog 1044, the connection view): a one-shot picture of every polled node, its
// polling state, the sub-nodes a 318 reports behind it and the 537HL units of controllers and
// 537E readers. The node-table fields are copied once, when the logic is made; OnInitDialog
// then asks the nodes (on the dialog's worker) and builds the tree, which is never changed.
//
// Per 318 at most 3 + R - lastRcu requests: its configuration, two status blocks, the units of
// each reader named in its configuration that is on line. No request shows a message. Cancel
// stops the build between two requests; the tree is then left unbuilt.

#include "server/tools/connection/ConnectionStrings.h"
#include "server/dialogs/BarProgress.h"
#include "server/dialogs/DialogLogic.h"
#include "server/tools/connection/NodeOnlineTree.h"

#include <atomic>
#include <string>
#include <vector>

class CNodeOnline final : public DialogLogic {
public:
    // `names`: the lines of ControllerName.txt as read (ReadControllerNameFile); `rootText`
    // the root item's text.
    CNodeOnline(RequestLink& link, DialogHost& host, const NodeOnlineSnapshot& snapshot,
                std::vector<std::string> names, std::string rootText);
    int DialogId() const override { return IDD_NODE_ONLINE; }

    // The requests, then the tree. The bar runs over the polled nodes.
    void OnInitDialog();
    // Any thread: no further request; OnInitDialog ends after the one in flight.
    void Cancel() { cancelled_ = true; }

    // Set once OnInitDialog has built the tree (read it after OnInitDialog returned).
    bool Built() const { return built_; }
    const NodeTreeItem& Tree() const { return tree_; }
    int PolledCount() const { return static_cast<int>(snapshot_.PolledNodes().size()); }
    BarProgress& Progress() { return progress_; }

private:
    // The reply of [node][cmd][data], direct or relayed through `outer`; nullopt when none
    // came or the build was cancelled.
    MaybeReply Ask(bool relayed, std::uint8_t outer, std::uint8_t node, std::uint8_t cmd,
                   std::span<const std::uint8_t> data = {});
    Mcu318Replies Ask318(int n);

    const NodeOnlineSnapshot snapshot_;
    const std::vector<std::string> names_;
    const std::string rootText_;
    std::atomic<bool> cancelled_{false};
    bool built_ = false;
    NodeTreeItem tree_;
    BarProgress progress_;
};
