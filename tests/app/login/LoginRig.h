#pragma once
// What the login suites share: files read and written whole, a login dialog answered in
// advance, a clock that hands out a scripted series of readings, and a folder scan for
// bytes that must not be on the disk.

#include "platform/Clock.h"
#include "server/app/login/CLogin.h"

#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace loginrig {

inline std::string ReadAll(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteAll(const std::filesystem::path& p, const std::string& bytes)
{
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string AsString(const AccountTable& t)
{
    return std::string(reinterpret_cast<const char*>(t.bytes.data()), t.bytes.size());
}

// Every file under `folder` whose bytes contain `secret`.
inline std::vector<std::filesystem::path> FilesHolding(const std::filesystem::path& folder, const std::string& secret)
{
    std::vector<std::filesystem::path> found;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
        if (e.is_regular_file() && ReadAll(e.path()).find(secret) != std::string::npos) found.push_back(e.path());
    return found;
}

// Answers the login dialog: each attempt is typed and OK pressed, in order; OK that is
// refused leaves the dialog open for the next attempt; when the attempts run out, Cancel.
struct ScriptedDialog final : LoginDialog {
    std::deque<std::pair<std::string, std::string>> attempts;
    int shown = 0;
    int refused = 0;

    void Type(std::string name, std::string password) { attempts.emplace_back(std::move(name), std::move(password)); }
    bool Run(CLogin& login) override
    {
        ++shown;
        while (!attempts.empty()) {
            const auto [name, password] = attempts.front();
            attempts.pop_front();
            if (login.CheckAccount(name, password) == 1) return true;
            ++refused;
        }
        return false;
    }
};

// Hands out the readings in order, then keeps giving the last one.
class SeriesClock final : public platform::Clock {
public:
    explicit SeriesClock(std::vector<platform::LocalTime> readings) : readings_(std::move(readings)) {}
    platform::LocalTime Now() const override
    {
        std::lock_guard lock(mutex_);
        const platform::LocalTime t = readings_[next_];
        if (next_ + 1 < readings_.size()) ++next_;
        return t;
    }
    void Reset(std::vector<platform::LocalTime> readings)
    {
        std::lock_guard lock(mutex_);
        readings_ = std::move(readings);
        next_ = 0;
    }

private:
    mutable std::mutex mutex_;
    std::vector<platform::LocalTime> readings_;
    mutable std::size_t next_ = 0;
};

} // namespace loginrig
