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

// The transfer's last status line stays in 1432, whichever way the transfer ends.
class KeepStatusLine {
public:
    KeepStatusLine(DialogControls& c, const TemplateTransfer& t) : c_(c), t_(t) {}
    ~KeepStatusLine()
    {
        if (!t_.StatusLine().empty()) c_.SetLabel(IDC_624_STATUS, t_.StatusLine());
    }
    KeepStatusLine(const KeepStatusLine&) = delete;
    KeepStatusLine& operator=(const KeepStatusLine&) = delete;

private:
    DialogControls& c_;
    const TemplateTransfer& t_;
};

} // namespace

void CDlgEdit624::SetTemplateServices(MailboxesOnlyGuard::Switch mailboxesOnly)
{
    mailboxesOnly_ = std::move(mailboxesOnly);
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
    TemplateTransfer t(Requester(), Host(), progress_, sleeper_, mailboxesOnly_);
    KeepStatusLine keep(controls_, t);
    t.SetTemplateCount(templateCount_);
    t.Download(m, TemplateNodes(share_, scope, false), scope, path);
    templateCount_ = t.TemplateCount();
}

void CDlgEdit624::OnUploadTemplates()
{
    TemplateModule m{};
    TemplateScope scope;
    if (!TakeTemplateScope(m, scope)) return;
    TemplateTransfer t(Requester(), Host(), progress_, sleeper_, mailboxesOnly_);
    KeepStatusLine keep(controls_, t);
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
    TemplateTransfer t(Requester(), Host(), progress_, sleeper_, mailboxesOnly_);
    KeepStatusLine keep(controls_, t);
    t.SetTemplateCount(templateCount_);
    t.Delete(m, TemplateNodes(share_, scope, true), scope);
    templateCount_ = t.TemplateCount();
}
