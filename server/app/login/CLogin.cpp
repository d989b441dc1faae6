/*
 * Ties the stored accounts, the login dialog and the operator records together around the current
 * user's index. A login loads the accounts and runs the dialog, which calls back CheckAccount; a
 * match moves the index, and AppendRecord later takes the name from that account. The index starts
 * at 0 and changes only to a checked one, so it can address the table directly.
 */
#include "server/app/login/CLogin.h"

#include "platform/Cp950.h"
#include "platform/PathJoin.h"
#include "server/app/login/LoginRecord.h"
#include "server/app/login/LoginSettings.h"

#include <cstring>

namespace {

// A CP950 copy of a typed password, wiped when it goes.
class TypedSecret {
public:
    explicit TypedSecret(std::string_view utf8) : s_(platform::Utf8ToCp950(utf8)) {}
    // A plain memset just before the string's destruction could be optimised away; explicit_bzero
    // is not.
    ~TypedSecret() { ::explicit_bzero(s_.data(), s_.size()); }
    TypedSecret(const TypedSecret&) = delete;
    TypedSecret& operator=(const TypedSecret&) = delete;
    std::string_view View() const { return s_; }

private:
    std::string s_;
};

} // namespace

const platform::Clock& CLogin::SystemClockInstance()
{
    // Built at the first call, so a CLogin global constructed before main gets a finished clock
    // whatever the order of static initialisation.
    static const platform::SystemClock clock;
    return clock;
}

CLogin::CLogin() : clock_(SystemClockInstance()), sleep_(RealSleep) {}

CLogin::CLogin(const platform::Profile& profile, const platform::Clock& clock, RetrySleep sleep)
    : profile_(&profile), clock_(clock), sleep_(std::move(sleep))
{
}

CLogin::~CLogin() = default;

const platform::Profile& CLogin::Profile()
{
    if (!profile_) {
        ownProfile_ = std::make_unique<platform::Profile>(std::string(APP_PROFILE_PROGRAM));
        profile_ = ownProfile_.get();
    }
    return *profile_;
}

void CLogin::LoadAccounts()
{
    const DefaultAccountTexts defaults = DefaultAccountTexts::Read(Profile());
    lastLoad_ = store_.Load(platform::JoinPath(dataFolder_, ""), defaults.View());
}

bool CLogin::RunLoginDialog()
{
    LoadAccounts();
    // With no dialog set the accounts have still been loaded, and the result is false.
    return dialog_ && dialog_->Run(*this);
}

void CLogin::SetCurrentUser(std::int32_t user)
{
    if (IsAccountIndex(user)) currentUser_ = user;
}

int CLogin::CheckAccount(std::string_view typedName, std::string_view typedPassword)
{
    const std::string name = platform::Utf8ToCp950(typedName);
    const TypedSecret password(typedPassword);
    const int found = store_.Check(name, password.View());
    if (found < 0) return 0;
    currentUser_ = found;
    return 1;
}

int CLogin::SaveAccounts()
{
    return store_.Save(platform::JoinPath(dataFolder_, ""));
}

int CLogin::AppendRecord(std::uint8_t code)
{
    const platform::LocalTime first = clock_.Now();
    const std::string name(store_.Table().Name(static_cast<std::size_t>(currentUser_)));
    // The record gets both readings, the append only the first, so one time serves both even when
    // midnight falls between the two.
    const platform::LocalTime second = clock_.Now();
    const MessageRecord r = MakeLoginRecord(code, currentUser_, name, first, second);
    const RecordBackupSettings backup = RecordBackupSettings::Read(Profile());
    LoginRecordTarget target;
    target.messageFolder = messageFolder_;
    target.backup = backup.backup;
    target.backupFolder = backup.folder;
    target.sleep = sleep_;
    return AppendLoginRecord(r, first, target);
}
