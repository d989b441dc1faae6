#pragma once
// The controller tools' dialogs as the main frame runs them: a command whose action is
// ToolDialog opens its dialog through a ToolCommandRunner. The tools library (server/tools,
// ToolCommands.cpp) defines MakeToolCommandRunner and 537Server links it; the shell itself
// holds only this function type, so tests of the frame need no tools.

#include "server/app/AppEngine.h"
#include "server/app/FilePicker.h"
#include "server/app/ShellMessages.h"
#include "server/app/StringTable.h"

#include <functional>
#include <string>

class QWidget;

// Runs the dialog of command `id` modally over `parent`; false when it has none.
using ToolCommandRunner = std::function<bool(int id, QWidget* parent)>;

struct ToolCommandServices {
    AppEngine* engine = nullptr;
    const AppStrings* strings = nullptr;
    ShellMessages* messages = nullptr;
    FilePicker* files = nullptr;                 // none: the real choosers
    std::function<std::string()> dataFolder;     // Files/Path as the start-up read it
};

ToolCommandRunner MakeToolCommandRunner(ToolCommandServices services);
