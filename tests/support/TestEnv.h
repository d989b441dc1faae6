#pragma once
// Each test owns its folders: a temporary root with its own config (profile, devices) and
// runtime folder, pointed to by XDG_CONFIG_HOME and XDG_RUNTIME_DIR for as long as the
// object lives. Not for tests that run threads which read the environment after the object dies.

#include <filesystem>
#include <string>

namespace testsupport {

class TestEnv {
public:
    TestEnv();
    ~TestEnv();
    TestEnv(const TestEnv&) = delete;
    TestEnv& operator=(const TestEnv&) = delete;

    const std::filesystem::path& Root() const { return root_; }
    std::filesystem::path ConfigHome() const { return root_ / "config"; }
    std::filesystem::path RuntimeHome() const { return root_ / "runtime"; }
    // A data folder for files the programs write.
    std::filesystem::path DataDir() const { return root_ / "data"; }
    // Links DevicesDir()/COMn to `target` (a pty slave, say).
    void LinkDevice(const std::string& comName, const std::filesystem::path& target) const;

private:
    std::filesystem::path root_;
    std::string oldConfig_, oldRuntime_;
    bool hadConfig_ = false, hadRuntime_ = false;
};

} // namespace testsupport
