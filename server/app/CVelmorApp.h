#pragma once
// CVelmorApp: 537Server's application object (the global theApp) and its start-up and
// shut-down. InitInstance brings the program up in its fixed order: the instance lock, the
// sockets kit, the platform checks, the single-instance test, the profile, the language, the
// document with the main frame and its window, the link engine, the accounts, the rights
// file, the child program, the clock-sync minutes and ControllerName.txt. ExitInstance takes
// it down again in reverse: the logout record, the engine's stop, the link, the sockets kit,
// the language.
//
// Everything it calls outside itself comes through the interfaces below, so a test runs the
// whole sequence with a fake profile, message sink, window and engine. User-interface thread.

#include "platform/Profile.h"
#include "server/app/AccessLevels.h"
#include "server/app/AppEngine.h"
#include "server/app/AppProfile.h"
#include "server/app/ChildProgram.h"
#include "server/app/InstanceGuard.h"
#include "server/app/LoginService.h"
#include "server/app/strings/LanguageChoice.h"
#include "server/app/strings/StringTable.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The start-up's failure texts.
inline constexpr std::string_view MSG_SOCKETS_FAILED = "Unable to initialize SocketTools library";
inline constexpr std::string_view MSG_OLE_FAILED =
    "OLE initialization failed.  Make sure that the OLE libraries are the correct version.";
inline constexpr std::string_view MSG_OS_FAILED = "Failed to get correct Operating System.";
inline constexpr std::string_view MSG_REINSTALL = "Reinstall program, Please !";
inline constexpr std::string_view PICTURE_FILE = "Server.bmp";
inline constexpr std::string_view APP_TITLE = "537Server";

// "Can not open bitmap file: %s !"
std::string BitmapFailureMessage(const std::string& file);

// The system services of the start-up.
class StartupPlatform {
public:
    virtual ~StartupPlatform() = default;
    virtual bool InitializeSocketKit() = 0;
    virtual void ReleaseSocketKit() = 0;
    // The component layer the dialogs use; on this platform there is nothing to set up.
    virtual bool InitializeComponents() { return true; }
    // The system's platform line: 1 or 2 are served; nullopt when the system did not answer.
    virtual std::optional<int> SystemPlatform() = 0;
    virtual SystemLanguage Language() = 0;
    virtual bool SetCurrentFolder(const std::filesystem::path& folder) = 0;
    // A modal message box with an OK button.
    virtual void ShowMessage(std::string_view text) = 0;
};

// The platform's own: the sockets kit, uname, the locale, chdir. ShowMessage is the shell's.
class SystemStartupPlatform : public StartupPlatform {
public:
    bool InitializeSocketKit() override;
    void ReleaseSocketKit() override;
    std::optional<int> SystemPlatform() override;
    SystemLanguage Language() override;
    bool SetCurrentFolder(const std::filesystem::path& folder) override;
};

// The document, the main frame and its window, as the start-up opens and shows them.
class ShellWindow {
public:
    virtual ~ShellWindow() = default;
    // Creates the frame and the view (shown minimised) and loads the picture. False when the
    // frame could not be made or the picture was refused.
    virtual bool OpenDocument(const std::filesystem::path& file) = 0;
    // Maximised on a first start, else hidden; then painted. A first start's login is asked
    // for here, before it returns.
    virtual void ShowMainWindow(bool maximised) = 0;
};

// The single-instance test as the start-up makes it.
class InstanceCheck {
public:
    virtual ~InstanceCheck() = default;
    // True when this copy may run (and holds the lock until Release).
    virtual bool Acquire() = 0;
    virtual void Release() = 0;
    // Brings the running server's window up.
    virtual void BringUpRunning() = 0;
};

class SystemInstanceCheck final : public InstanceCheck {
public:
    bool Acquire() override { return guard_.Acquire(); }
    void Release() override { guard_.Release(); }
    void BringUpRunning() override { InstanceGuard::BringUpRunning(APP_TITLE); }

private:
    InstanceGuard guard_;
};

// Starts the child program (tests record instead of spawning).
class ChildStarter {
public:
    virtual ~ChildStarter() = default;
    // True when started.
    virtual bool Start(std::string_view program, std::string_view commandLine) = 0;
    // Collects ended children; never waits.
    virtual void Reap() {}
};

class SpawnChildStarter final : public ChildStarter {
public:
    bool Start(std::string_view program, std::string_view commandLine) override
    {
        return reaper_.Start(program, commandLine) > 0;
    }
    void Reap() override { reaper_.Reap(); }

private:
    ChildReaper reaper_;
};

class CVelmorApp {
public:
    struct Services {
        StartupPlatform* platform = nullptr;
        InstanceCheck* instance = nullptr;
        ShellWindow* window = nullptr;
        AppEngine* engine = nullptr;
        LoginService* login = nullptr;
        ChildStarter* child = nullptr;
        const platform::Profile* profile = nullptr;
    };

    // Wires the services; they outlive the application's run.
    void Attach(const Services& services) { s_ = services; }

    // The start-up: 1 to run the message loop, 0 to end at once (a message, if any, was
    // shown). `commandLine` is the text after the program name: a picture file to open
    // instead of data folder / "Server.bmp".
    int InitInstance(std::string_view commandLine);
    // The shut-down; after the main frame is gone. The program's exit code: 1 after a
    // start-up that stopped (a second copy that handed over to the running one excepted).
    int ExitInstance();

    // What the rest of the program reads.
    const AppStrings& Strings() const { return strings_; }
    // The language file the strings came from; empty: the built-in texts.
    const std::filesystem::path& LanguageFile() const { return languageFile_; }
    const AccessLevels& Access() const { return access_; }
    void SetAccess(const AccessLevels& a) { access_ = a; }
    const AppSettings& Settings() const { return settings_; }
    const std::filesystem::path& DocumentPath() const { return document_; }
    // The steps done so far by the last InitInstance (1 to 21); for tests and diagnostics.
    int StepsDone() const { return steps_; }

private:
    int Stop(std::string_view message);

    Services s_;
    AppSettings settings_;
    AppStrings strings_;
    std::filesystem::path languageFile_;
    AccessLevels access_ = DefaultAccessLevels();
    std::filesystem::path document_;
    bool socketsUp_ = false;
    bool failed_ = false;
    int steps_ = 0;
};
