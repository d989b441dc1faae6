#pragma once
// The parameter sheet in Qt: a QTabWidget whose tabs are the pages the sheet has added (one
// before the first good read, eight after), each page a ToolDialog of its own over its logic,
// so that its reads run on its runner with the bar. The tab widget switches first; a refused
// leave puts the tab back. The write button stores the shown page and runs the write-back on
// the sheet's runner before the sheet closes with IDOK. No Apply button.

#include "server/tools/door/CRdbShell.h"
#include "server/tools/door/RdbWriteBack.h"
#include "server/dialogs/ToolDialog.h"

#include <vector>

class QPushButton;
class QResizeEvent;
class QTabWidget;

// One page: its controls laid out from its dialog id's table.
class RdbPageWidget final : public ToolDialog {
    Q_OBJECT
public:
    RdbPageWidget(RdbPage& page, const AppStrings& strings, QWidget* parent);
    // `handler` on the page's runner, then `after`.
    void Run(std::function<void()> handler, int total, std::function<void()> after = {});
    // After each job of this page (the sheet's tabs and write button follow).
    std::function<void()> jobEnded;

private:
    void Build();
    void OnActivated(int control);
    RdbPage& page_;
};

class CRdbShellDialog : public ToolDialog {
    Q_OBJECT
public:
    CRdbShellDialog(CRdbShell& sheet, RdbWriteBack& writeBack, const AppStrings& strings, QWidget* parent);
    QTabWidget* Tabs() const { return tabs_; }
    RdbPageWidget* PageWidget(std::size_t index) const { return pages_[index]; }

protected:
    ~CRdbShellDialog() override = default;
    // The growth that follows added pages keeps the sheet on its screen.
    void resizeEvent(QResizeEvent* e) override;

private:
    void SyncTabs();
    void OnTabChanged(int index);
    void OnWriteClicked();

    CRdbShell& sheet_;
    RdbWriteBack& writeBack_;
    const AppStrings& strings_;
    QTabWidget* tabs_ = nullptr;
    QPushButton* write_ = nullptr;
    std::vector<RdbPageWidget*> pages_;   // by page, in the order added
    bool placeOnGrowth_ = false;          // pages were added to the shown sheet
};
