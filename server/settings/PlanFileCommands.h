#pragma once
// The main frame's plan-file commands: ID_SAVE_NETWORK_PLAN writes the four plan fields of the
// ShareBlock to a ".lan" file, ID_LOAD_NETWORK_PLAN reads one back into them. The load checks
// the whole file first and changes the block only under the link thread's acknowledged pause;
// like the dial-up window's, it neither drops the kept TCP/IP connection, nor rewrites
// PollingNode.txt, nor tells the front-end, nor touches Comm/Poll. The save writes only names
// ending ".lan" (any case; a name without an extension gets ".lan"), so it can never replace
// Login.dat, the rights file or the shared block's file. User-interface thread.

#include "server/app/AppEngine.h"
#include "server/dialogs/DialogHost.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

inline constexpr std::string_view PLAN_FILE_FILTER = "LAN configure(*.lan)";
inline constexpr std::string_view PLAN_FILE_SUGGESTED = "*.lan";

enum class PlanLoad {
    Loaded,
    FileRefused,   // unreadable, shorter than a plan, or a form outside 0..3: nothing changed
    NotPaused,     // the link thread did not pause: nothing changed
    NoBlock,       // the engine is not started
};

// The plan of `path` into the block and the engine's form copy (the load, the dial-up window);
// with a host, the wait for the pause is its modal wait.
PlanLoad LoadNetworkPlanFile(AppEngine& engine, const std::filesystem::path& path, DialogHost* host = nullptr);

// The name a plan is saved under: `chosen` when it ends ".lan" in any case, `chosen` + ".lan"
// when it has no extension; nullopt for any other.
std::optional<std::filesystem::path> PlanSaveName(const std::filesystem::path& chosen);

void OnSaveNetworkPlan(AppEngine& engine, DialogHost& host);
void OnLoadNetworkPlan(AppEngine& engine, DialogHost& host);
