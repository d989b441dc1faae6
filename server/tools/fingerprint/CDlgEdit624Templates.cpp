// The template buttons of the reader editor (1299 download, 1300 upload, 1301 delete).

#include "server/tools/fingerprint/CDlgEdit624.h"
#include "server/dialogs/ToolStrings.h"

#include <filesystem>

namespace {

const char* FilterOf(TemplateModule m)
{
    switch (m) {
    case TemplateModule::Fpd: return "Fingerprint DB(*.fpd)";
    case TemplateModule::Fp1: return "Fingerprint DB(*.FP1)";
    case TemplateModule::Sif: return "Fingerprint DB(*.SIF)";
    }
    return "";
}

const char* ExtensionOf(TemplateModule m)
{
    switch (m) {
    case TemplateModule::Fpd: return ".fpd";
    case TemplateModule::Fp1: return ".FP1";
    case TemplateModule::Sif: return ".SIF";
    }
    return "";
}

} // namespace

// The status line into control 1432, and on to the dialog's live view.
class CDlgEdit624::TemplateStatus final : public TemplateProgress {
public:
    TemplateStatus(DialogControls& c, TemplateProgress* live) : c_(c), live_(live) {}
    void Status(const std::string& text) override
    {
        c_.SetLabel(IDC_624_STATUS, text);
        if (live_) live_->Status(text);
    }
    void Progress(int done, int total) override
    {
        if (live_) live_->Progress(done, total);
    }

private:
    DialogControls& c_;
    TemplateProgress* live_;
};

void CDlgEdit624::SetTemplateServices(MailboxesOnlyGuard::Switch mailboxesOnly, TemplateProgress* live)
{
    mailboxesOnly_ = std::move(mailboxesOnly);
    liveProgress_ = live;
}

bool CDlgEdit624::TakeTemplateScope(TemplateModule& module, TemplateScope& scope)
{
    if (!TakeEdits()) return false;
    const std::optional<TemplateModule> m = TemplateModuleOf(share_.nodeType[currentNode_]);
    if (!m) {
        Host().ShowMessage(IDS_WRONG_MODEL);   // no template module is known for this type
        return false;
    }
    module = *m;
    scope.node = currentNode_;
    scope.userFrom = userFrom_;
    scope.userTo = userTo_;
    scope.singleReader = controls_.Checked(IDC_624_SCOPE_SINGLE);
    return true;
}

void CDlgEdit624::OnDownloadTemplates()
{
    TemplateModule m{};
    TemplateScope scope;
    if (!TakeTemplateScope(m, scope)) return;
    const std::string path = Host().OpenFileName(FilterOf(m));
    if (path.empty()) return;
    TemplateStatus status(controls_, liveProgress_);
    TemplateTransfer t(Requester(), Host(), status, sleeper_, mailboxesOnly_);
    t.SetTemplateCount(templateCount_);
    t.Download(m, TemplateNodes(share_, scope, false), scope, path);
    templateCount_ = t.TemplateCount();
}

void CDlgEdit624::OnUploadTemplates()
{
    TemplateModule m{};
    TemplateScope scope;
    if (!TakeTemplateScope(m, scope)) return;
    TemplateStatus status(controls_, liveProgress_);
    TemplateTransfer t(Requester(), Host(), status, sleeper_, mailboxesOnly_);
    t.SetTemplateCount(templateCount_);
    if (m == TemplateModule::Sif) t.BeginSifUpload(scope.node);
    std::string path = Host().SaveFileName(FilterOf(m), dataFolder_.empty() ? std::string() : dataFolder_ + "/");
    if (path.empty()) {
        if (m == TemplateModule::Sif) t.FinishSif(scope.node);   // not left in update mode
        return;
    }
    if (!std::filesystem::path(path).has_extension()) path += ExtensionOf(m);
    t.Upload(m, scope, path);
    templateCount_ = t.TemplateCount();
}

void CDlgEdit624::OnDeleteTemplates()
{
    TemplateModule m{};
    TemplateScope scope;
    if (!TakeTemplateScope(m, scope)) return;
    TemplateStatus status(controls_, liveProgress_);
    TemplateTransfer t(Requester(), Host(), status, sleeper_, mailboxesOnly_);
    t.SetTemplateCount(templateCount_);
    t.Delete(m, TemplateNodes(share_, scope, true), scope);
    templateCount_ = t.TemplateCount();
}
