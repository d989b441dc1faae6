/*
 * Moves three threshold bytes between a working copy of the levels and their combos. The items run
 * from 00 to 63 without a gap, so an item's index is its level.
 */
#include "server/settings/CAccess.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kLevelMax = 63;
constexpr std::pair<int, std::size_t> kCombos[] = {
    {IDC_CONNECTION_VIEW_LEVEL, ACCESS_CONNECTION_VIEW},
    {IDC_SETTINGS_LEVEL, ACCESS_SETTINGS},
    {IDC_RIGHTS_LEVEL, ACCESS_RIGHTS},
};

} // namespace

void CAccess::OnInitDialog()
{
    std::vector<std::string> items;
    char buf[4];
    for (int i = 0; i <= kLevelMax; ++i) {
        std::snprintf(buf, sizeof buf, "%02d", i);
        items.emplace_back(buf);
    }
    for (const auto& [control, byte] : kCombos) {
        controls_.SetItems(control, items);
        const int v = levels_[byte];
        // A stored 200 has no item and gets -1; OnOK skips -1, so the 200 survives.
        controls_.SetValue(control, v <= kLevelMax ? v : -1);
    }
}

void CAccess::OnOK()
{
    for (const auto& [control, byte] : kCombos) {
        const int v = controls_.Value(control);
        if (v >= 0 && v <= kLevelMax) levels_[byte] = static_cast<std::uint8_t>(v);
    }
}
