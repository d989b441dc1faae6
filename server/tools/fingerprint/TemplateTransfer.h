#pragma once
// TemplateTransfer: the fingerprint template commands of the reader editor, without widgets:
// download a file's templates into the readers of the current node's type, upload a user range
// of the current reader into a file, delete a user range, with the support routines they share.
// Every request goes through the editor's ToolRequester; the fixed waits through a
// LinkSleeper; the status line (1432) and the bar through its BarProgress, the boxes through
// its host.
// It runs on the dialog's RequestRunner worker; the file choice is the caller's.
//
// The mailboxes-only flag is held by a MailboxesOnlyGuard: set once the file is open (delete:
// at the start), cleared where a module routine fails, and on every way out.
//
// Cancelled on its runner, a command stops at the next request and shows nothing more; before
// it changes a reader's state it keeps that reader's finish step with the link (FP1: scanning
// on; SIF: mode '1'), which the runner sends after a cancel, and drops it once its own finish
// step went out.

#include "server/engine/ShareBlock.h"
#include "server/road/LinkSleeper.h"
#include "server/dialogs/BarProgress.h"
#include "server/dialogs/DialogHost.h"
#include "server/tools/fingerprint/MailboxesOnlyGuard.h"
#include "server/tools/fingerprint/TemplateRecords.h"
#include "server/dialogs/ToolRequest.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

inline constexpr int TEMPLATE_LAST_USER = 9999;
inline constexpr int TEMPLATE_LAST_NODE = 254;

// What a transfer works on: the current node, its user range and whether only it takes part.
struct TemplateScope {
    std::uint8_t node = 1;
    int userFrom = 0;
    int userTo = 0;
    bool singleReader = true;
};

// The nodes a download (forDelete false) or delete goes to, ascending: the current node alone
// or 1..254, each polled and of the current node's type, for a delete also at failCount 0.
std::vector<std::uint8_t> TemplateNodes(const ShareBlock& share, const TemplateScope& scope, bool forDelete);

enum class Fp1Result { Done = 0, None = 1, Failed = 2 };

class TemplateTransfer {
public:
    TemplateTransfer(ToolRequester requester, DialogHost& host, BarProgress& progress, LinkSleeper& sleeper,
                     MailboxesOnlyGuard::Switch mailboxesOnly);

    // The commands. `module` is the current node's; `path` the chosen file.
    void Download(TemplateModule module, const std::vector<std::uint8_t>& nodes, const TemplateScope& scope,
                  const std::string& path);
    void Upload(TemplateModule module, const TemplateScope& scope, const std::string& path);
    void Delete(TemplateModule module, const std::vector<std::uint8_t>& nodes, const TemplateScope& scope);
    // The SIF upload's first step, before its file is chosen, and its finish step (also when
    // no file was chosen or it could not be created).
    void BeginSifUpload(std::uint8_t node);
    void FinishSif(std::uint8_t node);

    // The support routines.
    bool ShowReaderText(std::uint8_t node, std::uint16_t displayTime, std::string_view text);
    bool SendSifCommand(std::uint8_t node, std::span<const std::uint8_t> data);
    void SetScanning(std::uint8_t node, bool stop);
    enum class DeleteResult { Counted, BadCount, NoReply };
    DeleteResult DeleteFp1Template(std::uint8_t node, int index);   // -1: all
    bool WriteFp1Template(std::uint8_t node, int index, std::span<const std::uint8_t, FP1_TEMPLATE_SIZE> tmpl);
    Fp1Result QueryFp1Template(std::uint8_t node, int index);
    Fp1Result ReadFp1Template(std::uint8_t node, int index, std::span<std::uint8_t, FP1_TEMPLATE_SIZE> out);

    int TemplateCount() const { return templateCount_; }
    // The status line as last shown; empty when none was.
    const std::string& StatusLine() const { return line_; }
    void SetTemplateCount(int n) { templateCount_ = n; }

private:
    void Prepare(TemplateModule m, std::uint8_t node);
    void Finish(TemplateModule m, std::uint8_t node);
    // The reader's finish step kept for a cancel, and dropped after its own (unless cancelled:
    // then its own may not have gone out).
    void KeepFinish(TemplateModule m, std::uint8_t node);
    void Finished(std::uint8_t node);
    // A fixed wait, skipped once cancelled.
    void Wait(std::chrono::milliseconds d);
    bool WriteAttempt(TemplateModule m, std::uint8_t node, int index, const TemplateRecord& rec);
    Fp1Result ReadAttempt(TemplateModule m, std::uint8_t node, int index, TemplateRecord& rec);
    bool DeleteOnNode(TemplateModule m, std::uint8_t node, const TemplateScope& scope);
    // The delete's bar: `indexes` more handled.
    void DeleteStep(int indexes);
    // A module routine failed: polling runs again, 10007, "Delete DataBase Failed !".
    void ModuleFailed();
    void Line(const std::string& text);
    void Append(char c);
    void FileError(const std::string& path, const std::string& systemText);

    ToolRequester req_;
    DialogHost& host_;
    BarProgress& progress_;
    LinkSleeper& sleeper_;
    MailboxesOnlyGuard guard_;
    std::string line_;
    int templateCount_ = 0;
};

// The per-record status texts: "Index :%03d:%04d.%d" and "Delete:%03d:%04d.%d".
std::string TemplateIndexText(const char* prefix, std::uint8_t node, int user, int finger);
