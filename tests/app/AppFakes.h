#pragma once
// Fakes of the start-up's services that write what happens into one shared call log, so a
// test reads the order of the steps as well as their results.

#include "server/app/CVelmorApp.h"
#include "records/MessageRecord.h"
#include "server/engine/ShareBlock.h"

#include <memory>
#include <string>
#include <vector>

namespace appfakes {

// Entries stand in call order, so comparing two positions tells which step came first. A missing
// call gives -1, which is smaller than any position; a test of order should therefore also check
// that the earlier step was found.
struct CallLog {
    std::vector<std::string> calls;
    void Add(std::string c) { calls.push_back(std::move(c)); }
    // Position of the first call equal to `c`; -1 when none.
    int IndexOf(const std::string& c) const
    {
        // The whole string must match: after "sockets.init", "message", "message", a search for
        // "message" gives 1 and one for "sockets" gives -1.
        for (std::size_t i = 0; i < calls.size(); ++i)
            if (calls[i] == c) return static_cast<int>(i);
        return -1;
    }
};

struct FakePlatform final : StartupPlatform {
    explicit FakePlatform(CallLog& log) : log(log) {}
    CallLog& log;
    bool socketsOk = true;
    bool componentsOk = true;
    // An empty optional lets a test play a system whose platform cannot be told.
    std::optional<int> platformLine = 2;
    SystemLanguage language{LANG_CHINESE, SUBLANG_CHINESE_TRADITIONAL};
    std::vector<std::string> messages;
    std::filesystem::path currentFolder;

    bool InitializeSocketKit() override
    {
        // Logged before the answer, so a failing initialisation shows in the log too.
        log.Add("sockets.init");
        return socketsOk;
    }
    void ReleaseSocketKit() override { log.Add("sockets.release"); }
    bool InitializeComponents() override { return componentsOk; }
    std::optional<int> SystemPlatform() override { return platformLine; }
    SystemLanguage Language() override { return language; }
    bool SetCurrentFolder(const std::filesystem::path& folder) override
    {
        // Keeps only the latest folder and leaves no log entry; a test checks the field.
        currentFolder = folder;
        return true;
    }
    void ShowMessage(std::string_view text) override
    {
        // The log gets a fixed word and the text goes to messages, so checks of order do not
        // depend on the wording.
        log.Add("message");
        messages.emplace_back(text);
    }
};

struct FakeInstance final : InstanceCheck {
    explicit FakeInstance(CallLog& log) : log(log) {}
    CallLog& log;
    bool mayRun = true;
    bool Acquire() override
    {
        // A refused attempt is logged as well; mayRun = false plays the case where another
        // instance holds the place.
        log.Add("instance.acquire");
        return mayRun;
    }
    void Release() override { log.Add("instance.release"); }
    void BringUpRunning() override { log.Add("instance.bringUp"); }
};

struct FakeWindow final : ShellWindow {
    explicit FakeWindow(CallLog& log) : log(log) {}
    CallLog& log;
    bool openOk = true;
    std::filesystem::path opened;
    bool OpenDocument(const std::filesystem::path& file) override
    {
        log.Add("window.open");
        // Stored even when openOk is false, so a test can see which file a failed open was given.
        opened = file;
        return openOk;
    }
    void ShowMainWindow(bool maximised) override { log.Add(maximised ? "window.maximised" : "window.hidden"); }
};

struct FakeEngine final : AppEngine {
    explicit FakeEngine(CallLog& log) : log(log) {}
    CallLog& log;
    int openLink = 1;
    int start = 1;
    bool running = false;
    ShareBlock share{};
    bool shareMapped = false;
    ShareBlock* sharedBlock = nullptr;   // in place of `share`: a block a forked child writes too
    LinkClockState clock;

    int OpenLink() override
    {
        log.Add("engine.openLink");
        return openLink;
    }
    int Start() override
    {
        log.Add("engine.start");
        if (start > 0) shareMapped = true;
        return start;
    }
    int RunLinkThread() override
    {
        log.Add("engine.run");
        running = true;
        return 1;
    }
    int Stop() override
    {
        log.Add(running ? "engine.stop" : "engine.stop(idle)");
        running = false;
        shareMapped = false;
        return 1;
    }
    int CloseLink() override
    {
        log.Add("engine.closeLink");
        return 1;
    }
    ShareBlock* Share() override { return shareMapped ? (sharedBlock ? sharedBlock : &share) : nullptr; }
    LinkClockState& ClockState() override { return clock; }
    std::int32_t LinkMode() const override { return 0; }
    std::int32_t NetworkFormCopy() const override { return formCopy; }
    std::string ModemStateText() const override { return "Close"; }
    bool ModemConnected() const override { return false; }
    int HangUp() override { return 0; }
    DialupCall* dialup = nullptr;   // the dial-up window's call
    DialupCall* Dialup() override { return dialup; }
    void SetMailboxesOnly(bool on) override { mailboxesOnly = on; }
    bool mailboxesOnly = false;
    int Transact(std::size_t, std::span<std::uint8_t, REQUEST_BUFFER_SIZE>,
                 std::span<std::uint8_t, REQUEST_BUFFER_SIZE>) override
    {
        return 0;
    }
    platform::NamedSemaphore* MessageSemaphore() const override { return nullptr; }
    void SetMainFrame(LinkIndicator*, PopupSink*) override {}

    // The pause: counted like the engine's; `acknowledge` false stands for a link thread that
    // does not come within the bound.
    bool acknowledge = true;
    int pauses = 0;        // pauses standing
    int pausesAsked = 0;
    std::int32_t formCopy = 1;
    bool planChanged = false;
    bool pollOn = true;
    std::vector<MessageRecord> dutyRecords;   // records given to UpdateDutyFile
    bool PauseLinkThread(std::chrono::milliseconds) override
    {
        // Counted even when acknowledge is false, so a caller that got false must still resume to
        // bring pauses back to 0.
        ++pauses;
        ++pausesAsked;
        log.Add("engine.pause");
        return acknowledge;
    }
    void ResumeLinkThread() override
    {
        // Held at 0, so a surplus resume changes no count but still shows in the log. Two pauses
        // and one resume leave pauses at 1 and pausesAsked at 2.
        if (pauses > 0) --pauses;
        log.Add("engine.resume");
    }
    void SetNetworkFormCopy(std::int32_t form) override { formCopy = form; }
    // Nothing here sets the flag back; a test that looks for a second change resets it itself.
    void SetPlanChanged() override { planChanged = true; }
    bool PollOn() const override { return pollOn; }
    void SetPollOn(bool on) override { pollOn = on; }
    std::int32_t pollInterval = 500;
    std::string modemName;
    std::int32_t PollInterval() const override { return pollInterval; }
    void SetPollInterval(std::int32_t ms) override { pollInterval = ms; }
    std::string ModemName() const override { return modemName; }
    bool backupOn = false;
    std::string backupFolder;
    void SetEventBackup(bool on, const std::string& folder) override
    {
        backupOn = on;
        backupFolder = folder;
    }
    bool UpdateDutyFile(const MessageRecord& r) override
    {
        log.Add("engine.duty");
        // Stores a copy, so the caller may reuse its record afterwards.
        dutyRecords.push_back(r);
        return true;
    }
};

struct FakeLogin final : LoginService {
    explicit FakeLogin(CallLog& log) : log(log) {}
    CallLog& log;
    std::string messageFolder, dataFolder;
    std::int32_t user = 0;
    std::int32_t level = 0;
    bool acceptDialog = true;
    std::int32_t acceptAs = 1;
    std::vector<std::uint8_t> records;

    void SetMessageFolder(const std::string& f) override { messageFolder = f; }
    void SetDataFolder(const std::string& f) override { dataFolder = f; }
    void LoadAccounts() override { log.Add("login.load"); }
    bool RunLoginDialog() override
    {
        log.Add("login.dialog");
        // A refused dialog leaves the user as it was, so a test can tell a login from a cancelled
        // one.
        if (acceptDialog) user = acceptAs;
        return acceptDialog;
    }
    void WriteLoginRecord(std::uint8_t code) override
    {
        // The code is appended in decimal without a separator: code 3 logs "login.record3". The
        // same codes go to records in call order.
        log.Add("login.record" + std::to_string(code));
        records.push_back(code);
    }
    std::int32_t CurrentUser() const override { return user; }
    void SetCurrentUser(std::int32_t u) override { user = u; }
    std::int32_t CurrentLevel() const override { return level; }
};

struct FakeChild final : ChildStarter {
    explicit FakeChild(CallLog& log) : log(log) {}
    CallLog& log;
    bool ok = true;
    std::string program, commandLine;
    bool Start(std::string_view p, std::string_view c) override
    {
        log.Add("child.start");
        // The views are copied into strings, since the text behind them may be gone once the call
        // returns. This happens whatever ok says.
        program = p;
        commandLine = c;
        return ok;
    }
};

} // namespace appfakes
