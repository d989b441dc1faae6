#pragma once
// The dial-up window's seams in tests: the call it places and follows, and the main window it
// posts to.

#include "server/dialup/DialupCall.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace dialupfakes {

// The call as the window sees it: what MakeCall answers, and the state each tick reads.
struct FakeCall final : DialupCall {
    std::int32_t makeCallResult = 0;
    std::string stateText = "Close";
    bool connected = false;
    std::int32_t resultWord = 0;
    std::vector<std::string> numbers;
    int hangUps = 0;

    std::int32_t MakeCall(const std::string& number, TapiNotifySink*) override
    {
        numbers.push_back(number);
        if (makeCallResult != 0) resultWord = makeCallResult;
        return makeCallResult;
    }
    int HangUp() override
    {
        ++hangUps;
        return 0;
    }
    std::string StateText() const override { return stateText; }
    bool Connected() const override { return connected; }
    std::int32_t ResultWord() const override { return resultWord; }
};

struct Posts final : TapiNotifySink {
    std::vector<std::pair<unsigned, std::uint32_t>> posted;
    void Post(unsigned message, std::uint32_t wParam, std::int32_t) override { posted.emplace_back(message, wParam); }
};

} // namespace dialupfakes
