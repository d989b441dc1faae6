// The link icon as the display sees it at each look: outcomes stay up for a look, a switch
// that began since the last look is not shown until it has stood for a whole one.

#include "server/road/KeptLinkIcon.h"
#include "server/road/LinkIndicator.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int S = IDI_LINK_SENDING, T = IDI_LINK_SENDING_TCP, W = IDI_LINK_WAITING, OK = IDI_LINK_OK,
              E = IDI_LINK_ERROR;
constexpr int LOOK = -1;

struct Case {
    const char* name;
    std::vector<int> steps;   // icons kept, LOOK where the display looks
    std::vector<int> shown;   // what each look gives (0: keep what is shown)
};

} // namespace

TEST(KeptLinkIcon, WhatEachLookShows)
{
    const std::vector<Case> cases = {
        {"nothing kept yet", {LOOK, LOOK}, {0, 0}},
        {"steady good polls leave the good reply up",
         {S, W, OK, LOOK, S, W, OK, LOOK, S, W, LOOK, OK, LOOK, LOOK}, {OK, OK, 0, OK, OK}},
        {"a long wait shows once it stood a whole look, then its error",
         {OK, LOOK, S, W, LOOK, LOOK, LOOK, E, S, W, LOOK, LOOK}, {OK, 0, W, W, E, W}},
        {"an error before a good reply in one look shows the error, then the good reply",
         {S, W, E, S, W, OK, LOOK, LOOK}, {E, OK}},
        {"a good reply does not hide a later error",
         {S, W, OK, S, W, E, LOOK}, {E}},
        {"a TCP/IP connect under way", {OK, LOOK, T, LOOK, LOOK}, {OK, 0, T}},
    };
    for (const Case& c : cases) {
        KeptLinkIcon kept;
        std::vector<int> shown;
        for (int step : c.steps) {
            if (step == LOOK) shown.push_back(kept.TakeToShow());
            else kept.Keep(step);
        }
        EXPECT_EQ(shown, c.shown) << c.name;
    }
}
