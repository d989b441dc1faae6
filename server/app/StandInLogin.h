#pragma once
// StandInLogin: the program's theLogin until CLogin (server/app/login/) is wired in: it
// knows no accounts file, its login dialog accepts at once as account 0 (level 0, the rights
// that also stand for nobody logged in), and it writes no records.

#include "server/app/LoginService.h"

class StandInLogin final : public LoginService {
public:
    void SetMessageFolder(const std::string& folder) override { messageFolder_ = folder; }
    void SetDataFolder(const std::string& folder) override { dataFolder_ = folder; }
    void LoadAccounts() override {}
    bool RunLoginDialog() override;
    void WriteLoginRecord(std::uint8_t) override {}
    std::int32_t CurrentUser() const override { return currentUser_; }
    void SetCurrentUser(std::int32_t user) override { currentUser_ = user; }
    std::int32_t CurrentLevel() const override { return 0; }

    const std::string& MessageFolder() const { return messageFolder_; }
    const std::string& DataFolder() const { return dataFolder_; }

private:
    std::int32_t currentUser_ = 0;
    std::string messageFolder_;
    std::string dataFolder_;
};
