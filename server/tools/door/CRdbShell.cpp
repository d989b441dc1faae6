/*
 * Runs the sheet's pages through two lists: shown_ gives the tab order, created_ the pages that
 * have had their first activation. A move stores the active page and then calls Activate, the one
 * place that changes active_. When the store is refused, active_ keeps its value.
 */
#include "server/tools/door/CRdbShell.h"

#include <algorithm>

RdbPage::RdbPage(CRdbShell& sheet) : DialogLogic(sheet.Link(), sheet.Host()), sheet_(sheet) {}

CRdbShell::CRdbShell(RequestLink& link, DialogHost& host, ToolRequester::FormSource networkForm,
                     const AppStrings& strings)
    : DialogLogic(link, host), nol(*this), reader(*this), door(*this), help(*this), relay(*this), daily(*this),
      diOpen(*this), parking(*this), networkForm_(std::move(networkForm)), strings_(strings)
{
    shown_.push_back(&nol);
}

void CRdbShell::OnInitDialog()
{
    controls_.Disable(RDB_SHEET_APPLY);
    controls_.Disable(RDB_SHEET_OK);
    Activate(0);
}

ToolReply CRdbShell::Send(RequestLink& link, std::uint8_t relay, std::uint8_t node, std::uint8_t cmd,
                          std::span<const std::uint8_t> data) const
{
    return ToolRequester(link, [this] { return NetworkForm(); }, relay).Send(node, cmd, data);
}

bool CRdbShell::Created(const RdbPage& page) const
{
    return std::find(created_.begin(), created_.end(), &page) != created_.end();
}

// The index must be in range, as nothing here checks it. On later activations OnSetActive runs
// before Load, so a group it reads is what Load then puts in the controls; on the first one Load
// precedes OnInitDialog.
void CRdbShell::Activate(std::size_t index)
{
    active_ = index;
    RdbPage& page = *shown_[index];
    if (!Created(page)) {
        created_.push_back(&page);
        page.Load();
        page.OnInitDialog();
    } else {
        page.OnSetActive();
        page.Load();
    }
}

bool CRdbShell::SetActivePage(std::size_t index)
{
    if (index >= shown_.size()) return false;
    if (index == active_) return true;
    if (!LeaveActivePage()) return false;
    Activate(index);
    return true;
}

void CRdbShell::ActivatePage(std::size_t index)
{
    if (index < shown_.size() && index != active_) Activate(index);
}

bool CRdbShell::OnWrite()
{
    if (!controls_.Enabled(RDB_SHEET_OK)) return false;
    if (!shown_[active_]->Store()) return false;
    result_ = RDB_IDOK;
    return true;
}

// CRdbShellDialog indexes its widgets in this same order, so the two lists must change together.
void CRdbShell::AddPages()
{
    if (block_.pagesAdded) return;
    block_.pagesAdded = true;
    for (RdbPage* p : std::initializer_list<RdbPage*>{&reader, &door, &help, &relay, &daily, &diOpen, &parking})
        shown_.push_back(p);
}
