#pragma once
// CNfrdrEdit (dialog 1041, "NFRDR 讀卡機編輯"): one network reader (NFRDR, behind a 316 node),
// its node number, door number, five times, option bits, edit password and card-number offset
// read and written back, and its door, output and arming state shown and switched. In
// NET_FORM_318E every request is relayed through the 318 chosen in the dialog (the dialog
// reads the node table itself); in the other forms it goes straight to the reader. The form is
// taken anew at each request.
//
// The reader addressed by writes and switches is the one the last accepted read reached,
// through that read's 318; its number changes only when a read is accepted or the
// renumbering (write 1) is acknowledged. A write sends all ten fields and only after the
// values pass their ranges: times 0..600 s, password 0..99999, offset 0..65535, and a new node
// number 1..254 (255 would reach every reader). A time still showing what the read put there
// goes back as the raw value read, so a time below a second survives a write. The password is
// never logged.

#include "server/tools/netreader/NetreaderStrings.h"
#include "server/dialogs/DialogLogic.h"
#include "server/tools/netreader/NfrdrParameters.h"
#include "server/dialogs/ToolRequest.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace nfrdr {
inline constexpr int NODES = 255;   // combo entries 001..254 and "XXX" (255)
inline constexpr std::uint8_t ANY_READER = 255;
inline constexpr long long TIME_MAX = 600;
// Requests a handler may send at most (the dialog's progress bar).
inline constexpr int READ_REQUESTS = 2;
inline constexpr int WRITE_REQUESTS = 10 + READ_REQUESTS;
inline constexpr int SWITCH_REQUESTS = 2;
} // namespace nfrdr

class CNfrdrEdit final : public DialogLogic {
public:
    CNfrdrEdit(RequestLink& link, DialogHost& host, ToolRequester::FormSource networkForm);
    int DialogId() const override { return IDD_NFRDR_EDIT; }

    // Form 0: the 318s read from the node table (one request) and the last one chosen.
    void OnInitDialog();
    bool OnRead();
    void OnWrite();
    void OnDoor();
    void OnOutput();
    void OnArming();
    bool ReadStatus();

    // The reader the last accepted read reached (or the renumbering moved), and its 318.
    std::optional<std::uint8_t> ReaderNode() const { return readerNode_; }
    std::optional<std::uint8_t> Reader318() const { return reader318_; }

private:
    enum Switch { DOOR, OUTPUT, ARMING };
    ToolReply Send(std::optional<std::uint8_t> via, std::uint8_t node, std::uint8_t cmd,
                   std::span<const std::uint8_t> data = {}) const;
    ToolReply SendRead(std::optional<std::uint8_t> via, std::uint8_t node) const;
    void Show(const NfrdrParameters& p);
    void ShowSwitches();
    void OnSwitch(Switch s);

    ToolRequester::FormSource networkForm_;
    std::vector<std::uint8_t> channels_;   // the 318 combo's channel per entry
    std::optional<std::uint8_t> readerNode_;
    std::optional<std::uint8_t> reader318_;
    std::array<std::uint16_t, NFRDR_TIMES> rawTimes_{};
    std::array<bool, 3> pressed_{};
    std::array<const char*, 3> shownText_{};
};
