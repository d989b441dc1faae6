/*
 * Opens the two shared libraries and fills the KestrinApi table from their symbols. Load hands out
 * an object only when everything is bound; on an early return the half-built object is destroyed
 * and its destructor closes what was opened. The table points into the loaded libraries, so its
 * entries must not be called once the KestrinLibraries object is gone.
 */
#include "monitor/KestrinLibraries.h"

#include "monitor/KestrinTexts.h"

#include <dlfcn.h>
#include <system_error>

namespace {

// Binds one function by name; leaves it null when the library lacks it.
template <class Fn>
bool Bind(void* lib, const char* name, Fn& out)
{
    // dlsym looks up the name alone and the type comes from the table's member, so a signature
    // that differs from the library's goes unnoticed here.
    out = reinterpret_cast<Fn>(::dlsym(lib, name));
    return out != nullptr;
}

bool BindPeloxComm(void* lib, KestrinApi& a)
{
    bool ok = true;
    // &= does not short-circuit: the remaining names are still looked up after a miss, and one
    // miss makes the result false.
    ok &= Bind(lib, "IsPortAvailable", a.IsPortAvailable);
    ok &= Bind(lib, "CreatePPort", a.CreatePPort);
    ok &= Bind(lib, "DeletePPort", a.DeletePPort);
    ok &= Bind(lib, "ReadWritePComm", a.ReadWritePComm);
    ok &= Bind(lib, "OpenPComm", a.OpenPComm);
    ok &= Bind(lib, "ClosePComm", a.ClosePComm);
    ok &= Bind(lib, "GetPCommStatus", a.GetPCommStatus);
    ok &= Bind(lib, "ConfigPComm", a.ConfigPComm);
    ok &= Bind(lib, "SetCommType", a.SetCommType);
    ok &= Bind(lib, "ConfigPCommParity", a.ConfigPCommParity);
    ok &= Bind(lib, "ReadPComm", a.ReadPComm);
    return ok;
}

bool BindPeloxSocket(void* lib, KestrinApi& a)
{
    bool ok = true;
    ok &= Bind(lib, "PSocketStartup", a.PSocketStartup);
    ok &= Bind(lib, "PSocketCleanup", a.PSocketCleanup);
    ok &= Bind(lib, "CreatePSocket", a.CreatePSocket);
    ok &= Bind(lib, "DeletePSocket", a.DeletePSocket);
    ok &= Bind(lib, "ConnectPSocket", a.ConnectPSocket);
    ok &= Bind(lib, "DisconnectPSocket", a.DisconnectPSocket);
    ok &= Bind(lib, "GetPSocketStatus", a.GetPSocketStatus);
    ok &= Bind(lib, "ReadWritePSocket", a.ReadWritePSocket);
    ok &= Bind(lib, "SetPSocketType", a.SetPSocketType);
    return ok;
}

// A full path, so dlopen searches nothing.
void* OpenLibrary(const std::filesystem::path& folder, const char* file)
{
    // With an empty folder, which ProgramFolder returns on failure, only the bare file name would
    // be left, and dlopen would search for it.
    if (folder.empty() || !folder.is_absolute()) return nullptr;
    // RTLD_NOW makes an unresolved function fail here instead of at its first call.
    return ::dlopen((folder / file).c_str(), RTLD_NOW | RTLD_LOCAL);
}

} // namespace

bool KestrinApi::Complete() const
{
    return IsPortAvailable && CreatePPort && DeletePPort && ReadWritePComm && OpenPComm && ClosePComm &&
           GetPCommStatus && ConfigPComm && SetCommType && ConfigPCommParity && ReadPComm && PSocketStartup &&
           PSocketCleanup && CreatePSocket && DeletePSocket && ConnectPSocket && DisconnectPSocket &&
           GetPSocketStatus && ReadWritePSocket && SetPSocketType;
}

std::filesystem::path ProgramFolder()
{
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    return exe.parent_path();
}

std::unique_ptr<KestrinLibraries> KestrinLibraries::Load(const std::filesystem::path& folder, std::string& message)
{
    // The constructor is private, so std::make_unique cannot be used.
    std::unique_ptr<KestrinLibraries> libs(new KestrinLibraries());
    libs->comm_ = OpenLibrary(folder, PELOXCOMM_FILE);
    if (!libs->comm_ || !BindPeloxComm(libs->comm_, libs->api_)) {
        message = TXT_NO_PELOXCOMM;
        return nullptr;
    }
    libs->socket_ = OpenLibrary(folder, PELOXSOCKET_FILE);
    if (!libs->socket_ || !BindPeloxSocket(libs->socket_, libs->api_)) {
        message = TXT_NO_PELOXSOCKET;
        return nullptr;
    }
    message.clear();
    return libs;
}

KestrinLibraries::~KestrinLibraries()
{
    // Either handle can be null when Load gave up early.
    if (socket_) ::dlclose(socket_);
    if (comm_) ::dlclose(comm_);
}
