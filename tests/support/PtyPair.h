#pragma once
// A pseudo-terminal pair: the master side is what the simulator or a test drives, the slave
// path is the "serial port" the code under test opens (link it as COMn with TestEnv).

#include <filesystem>

namespace testsupport {

class PtyPair {
public:
    PtyPair();   // throws when no pty can be made
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    int MasterFd() const { return master_; }
    const std::filesystem::path& SlavePath() const { return slavePath_; }

private:
    int master_ = -1;
    int keepSlave_ = -1;   // keeps the slave side from hanging up between opens
    std::filesystem::path slavePath_;
};

} // namespace testsupport
