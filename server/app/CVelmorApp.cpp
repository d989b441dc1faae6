#include "server/app/CVelmorApp.h"

#include "platform/AtomicFile.h"
#include "platform/PathJoin.h"
#include "platform/SocketKit.h"
#include "server/app/AppFiles.h"
#include "server/app/ControllerNames.h"
#include "server/engine/ShareBlock.h"

#include <cstring>
#include <sys/utsname.h>
#include <unistd.h>

namespace fs = std::filesystem;

std::string BitmapFailureMessage(const std::string& file)
{
    return "Can not open bitmap file: " + file + " !";
}

bool SystemStartupPlatform::InitializeSocketKit()
{
    return InetInitialize() != 0;
}

void SystemStartupPlatform::ReleaseSocketKit()
{
    InetUninitialize();
}

std::optional<int> SystemStartupPlatform::SystemPlatform()
{
    utsname u {};
    if (::uname(&u) != 0) return std::nullopt;
    // The line this build is made for; any other system is not served.
    return std::strcmp(u.sysname, "Linux") == 0 ? std::optional<int>(2) : std::optional<int>(0);
}

SystemLanguage SystemStartupPlatform::Language()
{
    return LanguageFromLocale(MessagesLocale());
}

bool SystemStartupPlatform::SetCurrentFolder(const fs::path& folder)
{
    return ::chdir(folder.c_str()) == 0;
}

// Its 0 is InitInstance's own result, so a failing step can return it directly. An empty message
// ends the start without a box, as the engine step does.
int CVelmorApp::Stop(std::string_view message)
{
    if (!message.empty() && s_.platform) s_.platform->ShowMessage(message);
    failed_ = true;
    return 0;
}

int CVelmorApp::InitInstance(std::string_view commandLine)
{
    steps_ = 0;
    failed_ = false;
    // The single-instance lock first, so two copies never both reach the shared block.
    if (!s_.instance->Acquire()) {
        s_.instance->BringUpRunning();
        return 0;   // the running copy serves: not a failure
    }
    steps_ = 1;   // common controls and the framework: nothing to set up here

    if (!s_.platform->InitializeSocketKit()) return Stop(MSG_SOCKETS_FAILED);
    socketsUp_ = true;
    steps_ = 2;
    if (!s_.platform->InitializeComponents()) return Stop(MSG_OLE_FAILED);
    steps_ = 3;
    if (const auto line = s_.platform->SystemPlatform(); line && *line != 1 && *line != 2) return Stop(MSG_OS_FAILED);
    steps_ = 4;
    // Step 5, the running engine's semaphore, is part of the instance lock taken above.
    steps_ = 7;   // the rich-edit library and the profile key: nothing to load here

    settings_ = AppSettings::Read(*s_.profile);
    if (settings_.dataFolder.empty() || settings_.userMap.empty()) return Stop(MSG_REINSTALL);
    // What saves killed in an earlier run left, before anything here saves again.
    platform::RemoveLeftoverTemporaries(platform::JoinPath(settings_.dataFolder, ""));
    platform::RemoveLeftoverTemporaries(s_.profile->Path().parent_path());
    steps_ = 9;

    LanguageLoad lang = LoadLanguage(settings_.dataFolder, s_.platform->Language(), settings_.language);
    if (lang.failed) s_.platform->ShowMessage(LanguageFailureMessage(lang.failed->first, lang.failed->second));
    strings_ = AppStrings(std::move(lang.table));
    languageFile_ = lang.loaded;
    steps_ = 11;

    LinkClockState& clock = s_.engine->ClockState();
    clock.clockCheck.store(settings_.timeCheck != 0);
    clock.clockSyncRequest.store(false);
    steps_ = 12;

    const fs::path dataFolder = platform::JoinPath(settings_.dataFolder, "");
    s_.platform->SetCurrentFolder(dataFolder);
    document_ = commandLine.empty() ? platform::JoinPath(settings_.dataFolder, PICTURE_FILE)
                                    : fs::path(std::string(commandLine));
    if (!s_.window->OpenDocument(document_)) return Stop(BitmapFailureMessage(document_.string()));
    steps_ = 13;

    // A first start asks for the login as the window comes up, before the engine starts: its
    // Login.dat and its record's day file are those of the data folder already.
    s_.login->SetMessageFolder(settings_.dataFolder);
    s_.login->SetDataFolder(settings_.dataFolder);
    s_.window->ShowMainWindow(settings_.windowRect.empty());
    steps_ = 14;

    if (s_.engine->OpenLink() <= 0 || s_.engine->Start() <= 0) return Stop({});
    s_.engine->RunLinkThread();
    steps_ = 15;

    s_.login->LoadAccounts();
    steps_ = 16;

    LoadAccessFile(ResolveInFolder(settings_.dataFolder, settings_.accessFile), access_);
    steps_ = 17;

    if (ShareBlock* share = s_.engine->Share()) share->childStarted = 0;
    if (settings_.callProcess != 0) {
        if (ShareBlock* share = s_.engine->Share()) share->childStarted = 1;
        s_.child->Start(settings_.childProcess, settings_.childProcessCmd);   // a failure is not reported
    }
    steps_ = 18;

    clock.syncMinute1.store(settings_.updateRtc1);
    clock.syncMinute2.store(settings_.updateRtc2);
    clock.lastMatchedMinute.store(-1);
    steps_ = 19;

    EnsureControllerNames(dataFolder);
    steps_ = 21;
    return 1;
}

int CVelmorApp::ExitInstance()
{
    if (s_.login && s_.login->LoggedIn()) s_.login->WriteLoginRecord(LOGIN_RECORD_LOGOUT);
    if (s_.engine) {
        s_.engine->Stop();
        s_.engine->CloseLink();
    }
    if (socketsUp_) {
        s_.platform->ReleaseSocketKit();
        socketsUp_ = false;
    }
    strings_ = AppStrings();
    languageFile_.clear();
    if (s_.child) s_.child->Reap();
    if (s_.instance) s_.instance->Release();
    return failed_ ? 1 : 0;
}
