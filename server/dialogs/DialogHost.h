#pragma once
// DialogHost: everything a dialog's logic class reaches beside its link. A message box by
// string id (its text from the string tables, "%s" replaced by the arguments in order) with
// the information icon, or the error icon, which is also the stop icon, where asked; the
// system beep, a modal sub-dialog over another logic class, the file choosers. QtDialogHost
// binds it to ShellMessages, AppStrings and FilePicker on the user-interface thread; a
// RequestRunner's worker reaches it through the runner, which runs each call there.
// RecordingDialogHost (tests/support/) answers in advance: nothing modal ever blocks.

#include "server/tcp/SystemErrorNotifier.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class DialogLogic;

class DialogHost {
public:
    virtual ~DialogHost() = default;
    virtual void ShowMessage(int stringId, std::vector<std::string> args = {},
                             MessageIcon icon = MessageIcon::Information) = 0;
    virtual void Beep() = 0;
    // Runs the dialog of `logic` modally; true when it ended with OK.
    virtual bool RunDialog(DialogLogic& logic) = 0;
    // The file chosen to open or save under, filter as "FP(*.fpd)"; empty when cancelled.
    virtual std::string OpenFileName(std::string_view filter) = 0;
    virtual std::string SaveFileName(std::string_view filter, std::string_view suggested) = 0;
    // The folder chosen under `title` (the window's title, no text of the tables), starting at
    // `start`; empty when cancelled.
    virtual std::string FolderName(std::string_view title, std::string_view start) = 0;
    // Runs `wait` (a bounded wait, such as for the link thread's pause) and returns its result.
    // The program's host runs it off the user-interface thread under a modal wait box, so
    // the windows keep painting but take no input; this one runs it here.
    virtual bool WaitModal(const std::function<bool()>& wait) { return wait(); }
};

// "%s" of `text` replaced by `args` in order; a "%s" without an argument stays.
std::string FormatMessage(std::string_view text, const std::vector<std::string>& args);
