#pragma once
// The pty of a simulated device: the simulator works the master side; the slave side is the
// COM port the code under test opens. A slave descriptor stays open inside, so the master
// never sees a hang-up while the client closes and reopens the port, and through it the
// slave's termios are set raw, which a client finds until it configures the port itself.

#include <filesystem>

class SimPty {
public:
    // Creates the pty with a non-blocking master; throws std::runtime_error naming `owner`
    // when none can be made.
    explicit SimPty(const char* owner);
    ~SimPty();   // closes both sides
    SimPty(const SimPty&) = delete;
    SimPty& operator=(const SimPty&) = delete;

    int Master() const { return master_; }
    const std::filesystem::path& SlavePath() const { return slavePath_; }

private:
    int master_ = -1;
    int keepSlave_ = -1;
    std::filesystem::path slavePath_;
};
