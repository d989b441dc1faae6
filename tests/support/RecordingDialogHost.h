#pragma once
// RecordingDialogHost: the DialogHost of tests. It keeps the messages (id, arguments, icon) and
// beeps, counts the modal waits (run at once), answers each sub-dialog with the function set
// for its dialog id (none: Cancel) and each file chooser with the next name set in advance
// (none left: cancelled).

#include "server/dialogs/DialogHost.h"
#include "server/dialogs/DialogLogic.h"

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

class RecordingDialogHost final : public DialogHost {
public:
    struct Message {
        int id;
        std::vector<std::string> args;
        MessageIcon icon = MessageIcon::Information;
        bool operator==(const Message&) const = default;
    };

    void ShowMessage(int stringId, std::vector<std::string> args = {},
                     MessageIcon icon = MessageIcon::Information) override
    {
        messages.push_back({stringId, std::move(args), icon});
    }
    void Beep() override { ++beeps; }
    // The answer set for the logic's dialog id (it may edit the logic's controls first);
    // none set: cancelled.
    bool RunDialog(DialogLogic& logic) override
    {
        dialogsRun.push_back(logic.DialogId());
        auto it = dialogs.find(logic.DialogId());
        return it != dialogs.end() && it->second(logic);
    }
    std::string OpenFileName(std::string_view) override { return Next(); }
    std::string SaveFileName(std::string_view, std::string_view) override { return Next(); }
    std::string FolderName(std::string_view, std::string_view) override { return Next(); }
    bool WaitModal(const std::function<bool()>& wait) override
    {
        ++modalWaits;
        return wait();
    }

    // The ids of the messages shown, in order.
    std::vector<int> MessageIds() const
    {
        std::vector<int> ids;
        for (const auto& m : messages) ids.push_back(m.id);
        return ids;
    }

    std::vector<Message> messages;
    int beeps = 0;
    int modalWaits = 0;
    std::map<int, std::function<bool(DialogLogic&)>> dialogs;
    std::vector<int> dialogsRun;
    std::deque<std::string> nextFileNames;

private:
    std::string Next()
    {
        if (nextFileNames.empty()) return {};
        std::string n = std::move(nextFileNames.front());
        nextFileNames.pop_front();
        return n;
    }
};
