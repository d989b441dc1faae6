#pragma once
// CRdbShell ("537E Parameter"): the door controller's parameter sheet, widget-free, behaving
// as the framework's property sheet does, since what the write-back sends depends on it:
// - a page is created when first shown: its data exchange loads its controls and its
//   OnInitDialog runs then, once; a page never shown reads and stores nothing;
// - leaving a page (another tab, or the write button) stores its fields by its data
//   exchange; a range error shows the range message and keeps the page and the sheet;
// - each later activation runs the page's OnSetActive, then its data exchange loads it;
// - the write button ends the run with IDOK after that store; Cancel, Escape or closing end
//   it with IDCANCEL, nothing stored.
// It opens with CRdbNol alone and the write button disabled; the first good read adds the
// seven pages of CRdbPages.h and enables it. The sheet owns the RdbParameterBlock.

#include "server/tools/door/DoorStrings.h"
#include "server/app/strings/StringTable.h"
#include "server/tools/door/CRdbNol.h"
#include "server/tools/door/CRdbPages.h"
#include "server/dialogs/DialogLogic.h"
#include "server/tools/door/RdbParameterBlock.h"
#include "server/dialogs/ToolRequest.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

inline constexpr int RDB_SHEET_OK = 1;           // the write button
inline constexpr int RDB_SHEET_CANCEL = 2;
inline constexpr int RDB_SHEET_APPLY = 12321;
inline constexpr int RDB_IDOK = 1;
inline constexpr int RDB_IDCANCEL = 2;

class CRdbShell final : public DialogLogic {
public:
    CRdbShell(RequestLink& link, DialogHost& host, ToolRequester::FormSource networkForm, const AppStrings& strings);
    int DialogId() const override { return IDD_RDB_SHEET; }

    // The sheet's own initialisation, then its first page is shown.
    void OnInitDialog();
    // Shows page `index` of those added; false (the page stays) when leaving the shown one
    // was refused by its range check.
    bool SetActivePage(std::size_t index);
    // The two halves of it, for a tab widget that has switched already: the shown page's
    // store (false: refused), then the activation of `index` (its read, when pending).
    bool LeaveActivePage() { return shown_[active_]->Store(); }
    void ActivatePage(std::size_t index);
    // The write button: stores the shown page; true and IDOK unless refused.
    bool OnWrite();
    void OnCancel() { result_ = RDB_IDCANCEL; }
    int Result() const { return result_; }

    std::size_t PageCount() const { return shown_.size(); }
    std::size_t ActivePage() const { return active_; }
    RdbPage& Page(std::size_t index) const { return *shown_[index]; }
    bool Created(const RdbPage& page) const;

    RdbParameterBlock& Block() { return block_; }
    const RdbParameterBlock& Block() const { return block_; }
    std::int32_t NetworkForm() const { return networkForm_ ? networkForm_() : 0; }
    // A request over `link` (the caller's, as its dialog routes it) in the request form:
    // relayed through `relay` in NET_FORM_318E, else direct.
    ToolReply Send(RequestLink& link, std::uint8_t relay, std::uint8_t node, std::uint8_t cmd,
                   std::span<const std::uint8_t> data = {}) const;
    // A request of the pages and the write-back: to nodeId, through the channel of the last
    // good read.
    ToolReply SendToController(RequestLink& link, std::uint8_t cmd, std::span<const std::uint8_t> data = {}) const
    {
        return Send(link, block_.relayChannel, block_.nodeId, cmd, data);
    }
    const AppStrings& Strings() const { return strings_; }

    // The first good read (CRdbNol::OnRead): the seven pages join, once.
    void AddPages();

    CRdbNol nol;
    CRdbReader reader;
    CRdbDoor door;
    CRdbHelp help;
    CRdbRelay relay;
    CRdbDailyAlm daily;
    CRdbDIOpen diOpen;
    CRdbParking parking;

private:
    void Activate(std::size_t index);

    ToolRequester::FormSource networkForm_;
    const AppStrings& strings_;
    RdbParameterBlock block_;
    std::vector<RdbPage*> shown_;
    std::vector<const RdbPage*> created_;
    std::size_t active_ = 0;
    int result_ = RDB_IDCANCEL;
};
