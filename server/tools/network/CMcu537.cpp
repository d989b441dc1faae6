#include "server/tools/network/CMcu537.h"

#include "server/tools/network/McuReaderKindNames.h"
#include "server/dialogs/PlanFieldsWriter.h"
#include "server/dialogs/ToolStrings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

void CMcu537::OnInitDialog()
{
    std::vector<std::string> controllers;
    for (int n = 0; n < MCU537_CONTROLLERS; ++n) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "%02d", n);
        controllers.emplace_back(buf);
    }
    controls_.SetItems(IDC_537_318_COMBO, std::move(controllers));
    controller_ = MCU537_CONTROLLERS - 1;
    controls_.SetValue(IDC_537_318_COMBO, controller_);

    std::vector<std::string> ranges;
    for (int p = 0; p < MCU537_PAGES; ++p) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%03d-%03d", p * MCU537_ENTRIES, p * MCU537_ENTRIES + MCU537_ENTRIES - 1);
        ranges.emplace_back(buf);
    }
    controls_.SetItems(IDC_537_RANGE_COMBO, std::move(ranges));
    page_ = 0;
    controls_.SetValue(IDC_537_RANGE_COMBO, 0);

    controls_.SetItems(IDC_537_KIND_COMBO, {McuReaderKindNames().begin(), McuReaderKindNames().end()});
    ShowKind();
    ShowPage();
}

void CMcu537::ShowKind()
{
    const std::uint8_t kind = kinds_[static_cast<std::size_t>(controller_)];
    controls_.SetValue(IDC_537_KIND_COMBO, kind < READER_KIND_COUNT ? kind : -1);
}

void CMcu537::ShowPage()
{
    for (int i = 0; i < MCU537_ENTRIES; ++i)
        controls_.SetNumber(IDC_537_ENTRY + i,
                            sub_[static_cast<std::size_t>(controller_) * SHARE_SUB_NODES +
                                 static_cast<std::size_t>(page_ * MCU537_ENTRIES + i)]);
}

bool CMcu537::SavePage()
{
    std::array<std::uint8_t, MCU537_ENTRIES> entries{};
    for (int i = 0; i < MCU537_ENTRIES; ++i) {
        const int id = IDC_537_ENTRY + i;
        std::optional<long long> v = controls_.Text(id).empty() ? std::optional<long long>(0) : controls_.Number(id);
        if (!v || *v < 0 || *v > MCU537_ENTRY_MAX) {
            Host().ShowMessage(IDS_INT_RANGE, {"0", std::to_string(MCU537_ENTRY_MAX)});
            focus_ = id;
            return false;
        }
        entries[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(*v);
    }
    focus_ = -1;
    // No selection (a kind above 3 in the table) keeps the kind.
    if (const int kind = controls_.Value(IDC_537_KIND_COMBO); kind >= 0)
        kinds_[static_cast<std::size_t>(controller_)] = static_cast<std::uint8_t>(kind);
    std::copy(entries.begin(), entries.end(),
              sub_.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(controller_) * SHARE_SUB_NODES +
                                                         static_cast<std::size_t>(page_ * MCU537_ENTRIES)));
    return true;
}

void CMcu537::OnSelchange318()
{
    if (!SavePage()) {
        controls_.SetValue(IDC_537_318_COMBO, controller_);
        return;
    }
    controller_ = std::clamp(controls_.Value(IDC_537_318_COMBO), 0, MCU537_CONTROLLERS - 1);
    ShowKind();
    ShowPage();
}

void CMcu537::OnSelchangeRange()
{
    if (!SavePage()) {
        controls_.SetValue(IDC_537_RANGE_COMBO, page_);
        return;
    }
    page_ = std::clamp(controls_.Value(IDC_537_RANGE_COMBO), 0, MCU537_PAGES - 1);
    ShowPage();
}

void CMcu537::OnSelchangeKind()
{
    if (const int kind = controls_.Value(IDC_537_KIND_COMBO); kind >= 0)
        kinds_[static_cast<std::size_t>(controller_)] = static_cast<std::uint8_t>(kind);
}

void CMcu537::OnReset()
{
    const auto row = sub_.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(controller_) * SHARE_SUB_NODES);
    std::fill(row, row + SHARE_SUB_NODES, 0);
    page_ = 0;
    controls_.SetValue(IDC_537_RANGE_COMBO, 0);
    ShowPage();
}

bool CMcu537::OnOK()
{
    if (!SavePage()) return false;
    return !commit_ || commit_(*this);
}

void Run537ENodesOn318(AppEngine& engine, DialogHost& host)
{
    const ShareBlock* share = engine.Share();
    if (!share) return;
    EngineRequestLink link(engine);
    CMcu537 dlg(link, host);
    ShareCopyOut<std::uint8_t>(share->readerType, dlg.Kinds());
    ShareCopyOut<std::uint8_t>(SubNodeBytes(*share), dlg.SubNodes());
    dlg.SetCommit([&engine](const CMcu537& d) {
        const PlanWrite w = WritePlanFields(engine, [&](ShareBlock& s) {
            ShareCopyIn<std::uint8_t>(d.Kinds(), s.readerType);
            ShareCopyIn<std::uint8_t>(d.SubNodes(), SubNodeBytes(s));
        });
        if (w == PlanWrite::Written) return true;
        d.Host().ShowMessage(IDS_PLAN_NOT_PAUSED);
        return false;
    });
    dlg.OnInitDialog();
    host.RunDialog(dlg);
}
