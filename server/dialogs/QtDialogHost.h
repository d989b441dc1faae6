#pragma once
// QtDialogHost: the DialogHost of the program. Message boxes through ShellMessages with the text
// of the string id from AppStrings, the beep through QApplication, sub-dialogs through the
// factory registered for their dialog id, file choosers through FilePicker, each over the
// modal dialog in front. User-interface thread.

#include "server/app/FilePicker.h"
#include "server/app/ShellMessages.h"
#include "server/app/strings/StringTable.h"
#include "server/dialogs/DialogHost.h"

#include <QWidget>

#include <functional>
#include <map>

class QtDialogHost final : public DialogHost {
public:
    // Runs the QDialog of a logic class modally over `parent`; true when it ended with OK.
    using DialogFactory = std::function<bool(DialogLogic& logic, QWidget* parent)>;

    QtDialogHost(const AppStrings& strings, ShellMessages& messages, FilePicker& files, QWidget* parent)
        : strings_(strings), messages_(messages), files_(files), parent_(parent) {}

    void Register(int dialogId, DialogFactory factory) { factories_[dialogId] = std::move(factory); }

    void ShowMessage(int stringId, std::vector<std::string> args = {},
                     MessageIcon icon = MessageIcon::Information) override;
    void Beep() override;
    bool RunDialog(DialogLogic& logic) override;
    std::string OpenFileName(std::string_view filter) override;
    std::string SaveFileName(std::string_view filter, std::string_view suggested) override;
    std::string FolderName(std::string_view title, std::string_view start) override;
    bool WaitModal(const std::function<bool()>& wait) override;

private:
    QWidget* Front() const;
    const AppStrings& strings_;
    ShellMessages& messages_;
    FilePicker& files_;
    QWidget* parent_;
    std::map<int, DialogFactory> factories_;
};
