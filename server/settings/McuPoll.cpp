#include "server/settings/McuPoll.h"

#include "protocol/NetworkForm.h"
#include "server/app/AppProfile.h"
#include "server/app/ControllerNames.h"
#include "server/settings/SettingsStrings.h"
#include "server/dialogs/PlanFieldsWriter.h"
#include "server/dialogs/PostNodesChanged.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr std::size_t TYPE_LINES = CONTROLLER_NAME_LINES - CONTROLLER_NAME_HEADER_LINES;

// The lines of ControllerName.txt as the dialog shows them; the 23 defaults when it cannot be
// read.
std::vector<std::string> ControllerNameLines(const std::filesystem::path& dataFolder)
{
    if (auto lines = ReadControllerNameFile(dataFolder)) return std::move(*lines);
    return {DefaultControllerNames().begin(), DefaultControllerNames().end()};
}

// The length and digit tests come before stoul, so it can neither throw nor overflow. "007" is
// read as decimal 7, "1a" fails on the digits and "256" on the range.
std::optional<std::uint32_t> ParseOctet(const std::string& t)
{
    if (t.empty() || t.size() > 3 || !std::all_of(t.begin(), t.end(), [](unsigned char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const unsigned long v = std::stoul(t);
    if (v > 255) return std::nullopt;
    return static_cast<std::uint32_t>(v);
}

} // namespace

std::string FormatAddress(std::uint32_t a)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%u.%u.%u.%u", a >> 24 & 0xFF, a >> 16 & 0xFF, a >> 8 & 0xFF, a & 0xFF);
    return buf;
}

std::optional<std::uint32_t> ParseAddress(const std::string& text)
{
    if (text.empty()) return 0;
    std::uint32_t address = 0;
    std::size_t start = 0;
    for (int octet = 0; octet < 4; ++octet) {
        const std::size_t dot = text.find('.', start);
        const bool last = octet == 3;
        // A dot must follow each of the first three octets and none may follow the fourth: "1.2.3"
        // fails at the third octet, "1.2.3.4.5" at the fourth.
        if (last != (dot == std::string::npos)) return std::nullopt;
        const auto v = ParseOctet(text.substr(start, last ? std::string::npos : dot - start));
        if (!v) return std::nullopt;
        address = address << 8 | *v;
        // In the last round dot is npos and this wraps to 0, which nothing reads.
        start = dot + 1;
    }
    return address;
}

// The share block is dereferenced here, which is why RunNetworkPlan tests Share() before it builds
// the dialog.
McuPoll::McuPoll(RequestLink& link, DialogHost& host, AppEngine& engine, platform::Profile& profile,
                 std::filesystem::path dataFolder)
    : DialogLogic(link, host), engine_(engine), share_(*engine.Share()), profile_(profile),
      dataFolder_(std::move(dataFolder))
{
}

McuPoll::~McuPoll()
{
    RestoreSuspend();
}

void McuPoll::RestoreSuspend()
{
    if (!suspended_) return;
    ShareStore(share_.pollSuspend, savedSuspend_);
    suspended_ = false;
}

void McuPoll::OnInitDialog()
{
    savedSuspend_ = ShareLoad(share_.pollSuspend);
    ShareStore(share_.pollSuspend, 1);
    suspended_ = true;

    ShareCopyOut<std::int32_t>(share_.pollNode, poll_);
    ShareCopyOut<std::int32_t>(share_.nodeType, types_);
    ShareCopyOut<std::int32_t>(share_.tcpNode, tcp_);
    ShareCopyOut<std::int32_t>(share_.tcpPort, ports_);
    ShareCopyOut<std::uint32_t>(share_.tcpAddress, addresses_);
    form_ = ShareLoad(share_.networkForm);

    std::vector<std::string> pages;
    for (int p = 0; p < MCU_POLL_PAGES; ++p) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%03d - %03d", p * MCU_POLL_ROWS, p * MCU_POLL_ROWS + MCU_POLL_ROWS - 1);
        pages.emplace_back(buf);
    }
    controls_.SetItems(IDC_PAGE_COMBO, std::move(pages));
    page_ = 0;
    controls_.SetValue(IDC_PAGE_COMBO, 0);

    const std::vector<std::string> lines = ControllerNameLines(dataFolder_);
    std::vector<std::string> forms(lines.begin(), lines.begin() + std::min<std::size_t>(lines.size(), 2));
    controls_.SetItems(IDC_FORM_COMBO, std::move(forms));
    // Forms 2 and 3 have no entry: none is selected.
    controls_.SetValue(IDC_FORM_COMBO,
                       form_ == NET_FORM_318E || form_ == NET_FORM_5XX_6XXE ? form_ : -1);
    std::vector<std::string> types;
    for (std::size_t i = CONTROLLER_NAME_HEADER_LINES; i < lines.size() && types.size() < TYPE_LINES; ++i)
        types.push_back(lines[i]);
    for (int r = 0; r < MCU_POLL_ROWS; ++r) controls_.SetItems(IDC_TYPE_COMBO + r, types);

    ApplyRowRule();
    ShowPage();
}

// Under any form but NET_FORM_318E the first and last nodes cannot be edited: page 0 row 0 is node
// 0, and page 31 row 7 is node 31 * 8 + 7 = 255.
void McuPoll::ApplyRowRule()
{
    for (int r = 0; r < MCU_POLL_ROWS; ++r) {
        const bool edge = (page_ == 0 && r == 0) || (page_ == MCU_POLL_PAGES - 1 && r == MCU_POLL_ROWS - 1);
        const bool on = form_ == NET_FORM_318E || !edge;
        for (int base : {IDC_POLL_CHECK, IDC_TYPE_COMBO, IDC_TCP_CHECK, IDC_ADDRESS_EDIT, IDC_PORT_EDIT})
            controls_.Enable(base + r, on);
    }
}

void McuPoll::ShowPage()
{
    const auto typeCount = static_cast<std::int32_t>(controls_.Items(IDC_TYPE_COMBO).size());
    for (int r = 0; r < MCU_POLL_ROWS; ++r) {
        const std::size_t n = static_cast<std::size_t>(page_ * MCU_POLL_ROWS + r);
        controls_.SetChecked(IDC_POLL_CHECK + r, poll_[n] != 0);
        controls_.SetChecked(IDC_TCP_CHECK + r, tcp_[n] != 0);
        char caption[8];
        std::snprintf(caption, sizeof caption, "%03d", static_cast<int>(n));
        controls_.SetText(IDC_POLL_CHECK + r, caption);
        // This changes the copy, not just the display: after OK a node whose page was shown is
        // stored with this type unless another was picked, while a 0 on a page never shown stays
        // 0.
        if (types_[n] == 0) types_[n] = TYPE_SHOWN_FOR_ZERO;
        controls_.SetValue(IDC_TYPE_COMBO + r, types_[n] >= 0 && types_[n] < typeCount ? types_[n] : -1);
        controls_.SetText(IDC_ADDRESS_EDIT + r, FormatAddress(addresses_[n]));
        controls_.SetNumber(IDC_PORT_EDIT + r, static_cast<std::uint32_t>(ports_[n]));
    }
}

// Works in two passes. Ports and addresses of all eight rows are parsed into local arrays first,
// disabled rows included, and the copies are touched only when every row has passed. A bad port in
// row 5 therefore leaves rows 0 to 4 untaken as well.
bool McuPoll::SavePage()
{
    std::array<std::uint32_t, MCU_POLL_ROWS> ports{};
    std::array<std::uint32_t, MCU_POLL_ROWS> addresses{};
    for (int r = 0; r < MCU_POLL_ROWS; ++r) {
        const std::optional<long long> port = controls_.Number(IDC_PORT_EDIT + r);
        if (!port || *port < 0 || *port > TCP_PORT_MAX) {
            Host().ShowMessage(IDS_INT_RANGE, {"0", std::to_string(TCP_PORT_MAX)});
            focus_ = IDC_PORT_EDIT + r;
            return false;
        }
        ports[static_cast<std::size_t>(r)] = static_cast<std::uint32_t>(*port);
        const std::optional<std::uint32_t> address = ParseAddress(controls_.Text(IDC_ADDRESS_EDIT + r));
        if (!address) {
            Host().ShowMessage(IDS_INT_RANGE, {"0", "255"});
            focus_ = IDC_ADDRESS_EDIT + r;
            return false;
        }
        addresses[static_cast<std::size_t>(r)] = *address;
    }
    // Forgets an earlier refusal; otherwise the dialog would pull the focus back to that edit
    // after the next handler.
    focus_ = -1;
    for (int r = 0; r < MCU_POLL_ROWS; ++r) {
        const std::size_t n = static_cast<std::size_t>(page_ * MCU_POLL_ROWS + r);
        poll_[n] = controls_.Checked(IDC_POLL_CHECK + r) ? 1 : 0;
        tcp_[n] = controls_.Checked(IDC_TCP_CHECK + r) ? 1 : 0;
        // No selection keeps the type (it would be stored as -1).
        if (const int t = controls_.Value(IDC_TYPE_COMBO + r); t >= 0) types_[n] = t;
        addresses_[n] = addresses[static_cast<std::size_t>(r)];
        ports_[n] = static_cast<std::int32_t>(ports[static_cast<std::size_t>(r)]);
    }
    return true;
}

// Unlike a page change, this does not save the page first, so its pending edits are lost. The
// polling flags of all nodes are cleared; types, addresses, ports and TCP flags stay. Choosing the
// current form again changes nothing.
void McuPoll::OnSelchangeNetworkForm()
{
    const int chosen = controls_.Value(IDC_FORM_COMBO);
    if (chosen < 0 || chosen == form_) return;
    form_ = chosen;
    page_ = 0;
    controls_.SetValue(IDC_PAGE_COMBO, 0);
    poll_.fill(0);
    ApplyRowRule();
    ShowPage();
}

void McuPoll::OnSelchangePage()
{
    SavePage();   // refused: the page's edits are dropped and the change goes on
    // No selection (-1) becomes page 0, so the index into the copies stays in range.
    page_ = std::clamp(controls_.Value(IDC_PAGE_COMBO), 0, MCU_POLL_PAGES - 1);
    ApplyRowRule();
    // This form ends at node 63, so choosing page 9 shows page 0. The row rule needs no second
    // run, as under this form it enables every row on every page.
    if (form_ == NET_FORM_318E && page_ >= MCU_POLL_318E_PAGES) {
        page_ = 0;
        controls_.SetValue(IDC_PAGE_COMBO, 0);
    }
    ShowPage();
}

bool McuPoll::OnOK()
{
    if (!SavePage()) return false;
    if (form_ == NET_FORM_318E)
        std::fill(poll_.begin() + MCU_POLL_318E_PAGES * MCU_POLL_ROWS, poll_.end(), 0);
    const PlanWrite written = WritePlanFields(engine_, [&](ShareBlock& share) {
        ShareStore(share.networkForm, form_);
        ShareCopyIn<std::int32_t>(poll_, share.pollNode);
        ShareCopyIn<std::int32_t>(types_, share.nodeType);
        ShareCopyIn<std::uint32_t>(addresses_, share.tcpAddress);
        ShareCopyIn<std::int32_t>(ports_, share.tcpPort);
        ShareCopyIn<std::int32_t>(tcp_, share.tcpNode);
        engine_.SetNetworkFormCopy(form_);
        engine_.SetPlanChanged();
    });
    if (written != PlanWrite::Written) {
        // The copies stay: the operator may try again or cancel.
        Host().ShowMessage(IDS_PLAN_NOT_PAUSED);
        return false;
    }
    const bool anyPolled = std::any_of(poll_.begin(), poll_.end() - 1, [](std::int32_t f) { return f != 0; });
    if (!anyPolled && engine_.PollOn()) {
        engine_.SetPollOn(false);
        profile_.WriteInt(SEC_COMM, KEY_POLL, 0);
    }
    RestoreSuspend();
    // The table is committed: the dialog closes either way.
    if (WritePollingNodeFile(dataFolder_, poll_, types_))
        PostNodesChanged(NODES_CHANGED_PLAN);
    else
        Host().ShowMessage(IDS_CANNOT_WRITE_FILE, {(dataFolder_ / POLLING_NODE_FILE).string()});
    return true;
}

void McuPoll::OnCancel()
{
    RestoreSuspend();
}

void RunNetworkPlan(AppEngine& engine, DialogHost& host, platform::Profile& profile,
                    const std::filesystem::path& dataFolder)
{
    if (!engine.Share()) return;
    EngineRequestLink link(engine);
    McuPoll dlg(link, host, engine, profile, dataFolder);
    dlg.OnInitDialog();
    // The dialog's own reject may have called OnCancel already; the second call then finds nothing
    // to restore.
    if (!host.RunDialog(dlg)) dlg.OnCancel();
}
