#pragma once
// ToolDialog: the thin QDialog base of every configuration dialog. Subclasses lay their
// controls out into Body() from a table (LayOut), each named "id<control>" and captioned from
// the string tables, and run each control's handler through Handle or RunRequests. The base copies the
// logic's control states into the widgets after every handler and the widgets' input into the
// logic before it (line edits: text; check boxes and radios: checked; combo boxes: index and
// entries; time edits: minutes after midnight; labels and buttons the logic sets: text; all: enabled).
//
// RunRequests runs a handler on the dialog's RequestRunner: the body takes no input (but for
// the edits given to KeepInputWhileBusy), the progress bar counts the requests, the cancel
// button (and Escape, and closing) stops the job between two requests. The dialog's end (End)
// shuts down the runners of the dialogs inside it (a page's job may reach this one) and its own
// (the request in flight is given up, the worker is joined), then runs the steps given to AtEnd,
// which keep what a job reaches beside the logic until the worker is joined. A window is made
// as ToolWindow<D> (ToolWindow.h), whose destructor ends it before D's own members go. A combo
// box's handler is connected to QComboBox::activated, so a selection made by code runs none.
//
// LayOut builds Body() from a ControlTable: each control named, captioned from
// "dialog.<id>.<control>" or its cell's part (an edit's or a combo's caption, when it has one,
// is a label in the grid cell before it), bound as above (sliders and spin boxes: value; radio
// buttons: checked) and wired to the `activated` handler (combos: activated; check boxes, radio
// buttons and buttons: clicked; sliders and spin boxes: moved).
// OkRow adds the dialog's one row of its confirming and its rejecting button (OkCancelRow the
// common OK/Cancel pair).

#include "server/app/strings/StringTable.h"
#include "server/dialogs/BarProgress.h"
#include "server/dialogs/ControlTable.h"
#include "server/dialogs/DialogLogic.h"
#include "server/dialogs/QtUiQueue.h"
#include "server/dialogs/RequestRunner.h"

#include <QDialog>
#include <QPointer>

#include <functional>
#include <set>
#include <string_view>
#include <type_traits>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QWidget;

class ToolDialog : public QDialog {
    Q_OBJECT
public:
    ToolDialog(DialogLogic& logic, const AppStrings& strings, QWidget* parent);
    ~ToolDialog() override;

    // The widget of control `id` (objectName "id<id>"); null when none.
    QWidget* Control(int id) const;
    // Widgets from the logic, and back.
    void PushControls();
    void PullControls();
    // Pulls, runs `handler` here (no requests), pushes.
    void Handle(const std::function<void()>& handler);
    // Pulls, runs `handler` on the worker (at most `total` requests), pushes when it ends,
    // then `after` (on this thread).
    void RunRequests(std::function<void()> handler, int total, std::function<void()> after = {});
    // From RunRequests until its end has been taken here (controls pushed, `after` run).
    bool Busy() const { return running_; }
    RequestRunner& Runner() { return runner_; }
    // Busy: cancels the job (the dialog stays); else closes.
    void reject() override;
    // `edit` keeps taking keys while a job runs, and what is typed meanwhile stays: the job's
    // end does not put the logic's text over it (the subclass decides what the keys start).
    void KeepInputWhileBusy(QLineEdit* edit);
    // Runs at the dialog's end once the runner is shut down, in the order given (and then drops
    // `step`, with what it holds).
    void AtEnd(std::function<void()> step) { atEnd_.push_back(std::move(step)); }
    // A long job's own steps on the worker move `bar` and set `line`'s text, when given (posted
    // here); cut off at the dialog's end.
    void ShowProgress(BarProgress& progress, QProgressBar* bar, QLabel* line = nullptr);

protected:
    // Once, before anything a job may reach goes; again from the destructor, then a no-op.
    void End();
    QWidget* Body() const { return body_; }
    // Lays `table` out into Body(); `activated(control)` runs when the user works a control
    // (it calls Handle or RunRequests itself: a job's handler must not be wrapped in Handle).
    void LayOut(const ControlTable& table, std::function<void(int control)> activated);
    // The confirming button (named `okId`, captioned `okText`) and the rejecting one (named
    // `cancelId`, "Cancel" unless `cancelText`), right-aligned in a row at the end of Body();
    // returns the confirming button.
    QPushButton* OkRow(int okId, const QString& okText, int cancelId, const QString& cancelText = {});
    // The OK/Cancel row of IDOK (the default button) and IDCANCEL, captioned from the dialog's
    // texts: OK runs `ok` through Handle and closes the dialog, accepted, when it returns true.
    void OkCancelRow(std::function<bool()> ok);
    // The string table's text of `key`, and of "dialog.<id>.<part>".
    QString Text(std::string_view key) const;
    QString Text(int stringId) const;
    QString DialogText(std::string_view part) const;
    QString DialogText(int control) const { return DialogText(std::to_string(control)); }
    // Names a widget "id<control>". A combo box is never narrower than its longest entry, also
    // when the logic fills it after the dialog is shown.
    template <class W>
    W* Named(W* w, int control)
    {
        w->setObjectName(QString("id%1").arg(control));
        if constexpr (std::is_base_of_v<QComboBox, W>) {
            w->setSizeAdjustPolicy(W::AdjustToContents);
            w->setSizePolicy(QSizePolicy::Minimum, w->sizePolicy().verticalPolicy());
        }
        return w;
    }

private:
    void PushControl(QWidget* w, const ControlState& c);
    void Finish();

    DialogLogic& logic_;
    const AppStrings& strings_;
    QtUiQueue ui_;
    RequestLink& realLink_;
    DialogHost& realHost_;
    RequestRunner runner_;
    QWidget* body_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* cancel_ = nullptr;
    std::function<void()> after_;
    bool running_ = false;
    std::vector<QLineEdit*> keepInput_;
    std::set<QLineEdit*> typedWhileBusy_;
    std::vector<QPointer<QWidget>> disabledForJob_;
    std::vector<std::function<void()>> atEnd_;
};
