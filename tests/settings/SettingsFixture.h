#pragma once
// What the settings tests share: the fake engine with a mapped block, a recording host, the
// test's own folders, and file helpers.

#include "tests/support/RecordingDialogHost.h"
#include "tests/app/AppFakes.h"
#include "tests/support/TestEnv.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace settingstest {

inline std::string Slurp(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void Spit(const std::filesystem::path& p, const std::string& bytes)
{
    std::ofstream(p, std::ios::binary) << bytes;
}

inline std::string BlockBytes(const ShareBlock& s)
{
    return std::string(reinterpret_cast<const char*>(&s), sizeof s);
}

struct SettingsRig {
    testsupport::TestEnv env;
    appfakes::CallLog log;
    appfakes::FakeEngine engine{log};
    RecordingDialogHost host;

    SettingsRig()
    {
        std::filesystem::create_directories(env.DataDir());
        engine.shareMapped = true;
    }
    ShareBlock& Share() { return engine.share; }
};

} // namespace settingstest
