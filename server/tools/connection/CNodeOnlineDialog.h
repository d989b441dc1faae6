#pragma once
// The thin QDialog of CNodeOnline (dialog 1044): the tree 1301 with its four pictures and the
// Exit button. It opens at once with a bar over the polled nodes while the logic asks them on
// the dialog's worker, then shows the tree, nothing expanded. Exit (or closing) closes at once;
// the dialog's end gives the request in flight up.

#include "server/tools/connection/CNodeOnline.h"
#include "server/dialogs/ToolDialog.h"

class QProgressBar;
class QTreeWidget;
class QTreeWidgetItem;

class CNodeOnlineDialog : public ToolDialog {
    Q_OBJECT
public:
    CNodeOnlineDialog(CNodeOnline& logic, const AppStrings& strings, QWidget* parent = nullptr);

    // The tree is shown (the build ended).
    bool Shown() const { return shown_; }
    QTreeWidget* Tree() const { return tree_; }
    void reject() override;

protected:
    ~CNodeOnlineDialog() override = default;

private:
    void ShowTree();
    void AddItems(QTreeWidgetItem* parent, const NodeTreeItem& item);

    CNodeOnline& logic_;
    QTreeWidget* tree_ = nullptr;
    QProgressBar* bar_ = nullptr;
    bool shown_ = false;
};
